// PackBits run-length coding of plane lines. Count byte c: 0x00-0x7F a literal
// of c + 1 bytes, 0x81-0xFF a repeat of 257 - c copies of one byte; 0x80 is
// never written, so a band can end each encoded line with 0x80.
#pragma once

#include <cstddef>
#include <cstdint>

#include "encode/byte_scan.h"

namespace inkband {

// Compresses n bytes (0 to 32767) from in to out; returns the bytes written,
// never more than n + ceil(n / 126).
int PackBitsEncode(uint8_t* out, const uint8_t* in, uint16_t n) noexcept;

// The same with the scanning path chosen by the caller (PackBitsEncode takes
// the fastest one the CPU has), for tests and benchmarks.
int PackBitsEncodeOn(ScanPath path, uint8_t* out, const uint8_t* in, uint16_t n) noexcept;

// How the encoder walks a line; every method gives the same bytes.
enum class PackBitsMethod : uint8_t {
  kChosen,     // by the path and the line (short lines run first, byte
               // scans portable)
  kRunFirst,   // wide scans to the next run of three, stretch by stretch
  kRunStarts,  // bit scans over an equal-neighbour map with exact literal
               // copies; kAvx512 and kAvx2 (other paths take kRunFirst)
  kManyRuns,   // as kChosen, for lines of many short runs and literals (the
               // dot codes of multi-level planes): kAvx2 takes kRunStarts
};

// The same with the path and method forced, for tests and benchmarks.
int PackBitsEncodeWith(ScanPath path, PackBitsMethod method, uint8_t* out, const uint8_t* in,
                       uint16_t n) noexcept;

// PackBitsEncode for lines of many short runs and literals, such as the dot
// codes of multi-level planes (method kManyRuns); the same bytes.
int PackBitsEncodeManyRuns(uint8_t* out, const uint8_t* in, uint16_t n) noexcept;

// Codes n zero bytes (1 to 32767) without reading them; returns
// 2 * ceil(n / 128).
uint16_t PackBitsZeroRun(uint8_t* out, int16_t n) noexcept;

// Room the encoder may need for n input bytes.
constexpr size_t PackBitsBound(size_t n) { return n + (n + 125) / 126; }

}  // namespace inkband
