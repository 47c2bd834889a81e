// Host pixel packing: one byte per pixel (its level) into the job's bits per
// pixel, 8 / bits pixels a byte, the first pixel in the most significant
// bits, as the library takes plane lines.
#pragma once

#include <cstdint>

#include "print/host_vector_path.h"

namespace inkband::host {

// Packs width levels (each below 1 << bitsPerPixel; bitsPerPixel 1, 2, 4 or
// 8) into PackedBytes(width, bitsPerPixel) bytes, padding the last byte
// with zero pixels.
void PackPixels(const uint8_t* levels, int width, int bitsPerPixel, uint8_t* out,
                HostVectorPath path = BestHostVectorPath()) noexcept;

// The reverse: width pixels from packed bytes.
void UnpackPixels(const uint8_t* packed, int width, int bitsPerPixel, uint8_t* levels) noexcept;

// Bytes of a packed line of width pixels.
constexpr int PackedBytes(int width, int bitsPerPixel) { return (width * bitsPerPixel + 7) / 8; }

}  // namespace inkband::host
