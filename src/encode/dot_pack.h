// Multi-level dot packing: 4-bit pixels of five levels (0-4) or six levels
// (0-5) become the printer's dot codes, three input bytes (six pixels) to two
// output bytes, in groups counted from the start of the line.
#pragma once

#include <cstdint>

#include "encode/byte_scan.h"

struct OutputContext;

namespace inkband {

// out: where the span's first group goes (2 * (offset / 3) into the packed
// line); in: the span's first byte; count: span bytes (>= 1); context: not
// read; edges: the trimmed first and last byte (edges[1] 0: use the line's);
// offset: the span's byte offset in the line. Result: bytes written at out.
using PackerFn = int (*)(uint8_t* out, const uint8_t* in, int16_t count,
                         const OutputContext* context, const uint8_t* edges, int16_t offset);

int PackFiveLevel(uint8_t* out, const uint8_t* in, int16_t count, const OutputContext* context,
                  const uint8_t* edges, int16_t offset) noexcept;
int PackSixLevel(uint8_t* out, const uint8_t* in, int16_t count, const OutputContext* context,
                 const uint8_t* edges, int16_t offset) noexcept;

// The same with the vector path chosen by the caller (the two above take the
// fastest one the CPU has), for tests and benchmarks: kAvx512 codes 32
// groups per step, kAvx2 and kNeon 16; the other paths, and these for the groups left
// over, code one or two groups per step from tables of whole code bytes.
int PackFiveLevelOn(ScanPath path, uint8_t* out, const uint8_t* in, int16_t count,
                    const uint8_t* edges, int16_t offset) noexcept;
int PackSixLevelOn(ScanPath path, uint8_t* out, const uint8_t* in, int16_t count,
                   const uint8_t* edges, int16_t offset) noexcept;

// Indexed by PlaneKind - 1.
extern const PackerFn kPackers[2];

}  // namespace inkband
