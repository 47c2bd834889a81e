// Rows whose coverage is only 0 and 255 (text, line art, scanned bitmaps):
// error diffusion places every such pixel exactly and makes no error, so
// their dots are the coverage itself. These loops find such rows and turn
// them into levels or 1-bit plane lines directly.
#pragma once

#include <cstdint>

#include "print/host_vector_path.h"

namespace inkband::host {

// Whether every one of the width coverage bytes is 0 or 255.
bool IsBlackAndWhite(const uint8_t* coverage, int width,
                     HostVectorPath path = BestHostVectorPath()) noexcept;

// Levels of a black-and-white row: 0 for coverage 0, top for 255.
void MapBlackAndWhite(const uint8_t* coverage, int width, uint8_t top, uint8_t* levels,
                      HostVectorPath path = BestHostVectorPath()) noexcept;

// The 1-bit plane line of a black-and-white row (a dot for 255), as
// PackPixels packs it: PackedBytes(width, 1) bytes.
void PackBlackAndWhite(const uint8_t* coverage, int width, uint8_t* out,
                       HostVectorPath path = BestHostVectorPath()) noexcept;

}  // namespace inkband::host
