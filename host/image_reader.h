// Reading images for printing: PNG (grey, grey+alpha, RGB, RGBA, palette; 1 to
// 16 bits), JPEG (grey, YCbCr/RGB, CMYK/YCCK) and the Netpbm family (PBM, PGM,
// PPM in plain or raw form, PAM). The format is recognised from the first
// bytes, never from the file name. Everything is delivered as 8-bit grey, RGB
// or CMYK rows; transparency is composited onto white paper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "raster_image.h"

namespace inkband::host {

// The largest image accepted, in pixels; bigger ones are refused before any
// pixel memory is allocated.
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 27;
inline constexpr int kMaxImageSide = 65535;

// Reads and decodes a file. Throws HostError "PATH: problem" when the file
// cannot be read, is truncated or corrupt, or is in a format not read here.
RasterImage ReadImageFile(const std::string& path);

// Decodes an image held in memory; name is the file name used in messages.
RasterImage DecodeImage(const uint8_t* data, size_t size, const std::string& name);

}  // namespace inkband::host
