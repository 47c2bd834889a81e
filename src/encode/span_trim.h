// Narrowing a plane line to its inked span. A line holds b bits per pixel
// (1, 2, 4 or 8), 8 / b pixels per byte, the first pixel in the most
// significant bits; a pixel is inked when it is not 0.
#pragma once

#include <cstdint>

#include "encode/byte_scan.h"

namespace inkband {

// The top b bits (position 0) and the lowest b bits (last position), by b.
inline constexpr uint8_t FirstPixelMask[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
inline constexpr uint8_t LastPixelMask[9] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};

inline constexpr uint16_t kSpanRefused = 0xffff;

// Narrows the span (*start, *count in pixels) to its first..last inked pixel.
// 0, or kSpanRefused for bad arguments (start and count then untouched). No
// ink: 0 with *count = 0 and *start unchanged.
uint16_t FindInkSpan(const uint8_t* data, int16_t bitsPerPixel, int16_t* start,
                     int16_t* count) noexcept;

// The inked span in bytes: *start = f, the byte of the first inked pixel;
// *count = m, the whole bytes f+1..f+m used as they stand; edges[0] = byte f
// masked to the span, edges[1] = the masked last byte or 0 when there is none.
// No ink: start 0, count 0, edges 00 00.
uint16_t TrimSpan(const uint8_t* data, int16_t bitsPerPixel, int16_t* start, int16_t* count,
                  uint8_t* edges) noexcept;

// The same two routines with the zero-skipping path chosen by the caller
// (the routines above take the fastest one the CPU has), for tests and
// benchmarks. A null start or count is refused as well.
uint16_t FindInkSpanOn(ScanPath path, const uint8_t* data, int16_t bitsPerPixel, int16_t* start,
                       int16_t* count) noexcept;
uint16_t TrimSpanOn(ScanPath path, const uint8_t* data, int16_t bitsPerPixel, int16_t* start,
                    int16_t* count, uint8_t* edges) noexcept;

}  // namespace inkband
