// Reading images for printing: PNG (grey, grey+alpha, RGB, RGBA, palette; 1 to
// 16 bits), JPEG (grey, YCbCr/RGB, CMYK/YCCK) and the Netpbm family (PBM, PGM,
// PPM in plain or raw form, PAM). The format is recognised from the first
// bytes, never from the file name. Everything is delivered as 8-bit grey, RGB
// or CMYK rows; transparency is composited onto white paper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/file_bytes.h"
#include "image/image_rows.h"
#include "image/raster_image.h"

namespace inkband::host {

// The largest image accepted, in pixels; bigger ones are refused before any
// pixel memory is allocated.
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 27;
inline constexpr int kMaxImageSide = 65535;

// Opens a file ("-" standard input) for reading its rows one at a time: only
// the header is read here, and the reader holds about one row and a buffer
// of the file, never the whole image or the whole file. The exceptions are
// an interlaced PNG, decoded whole when opened (its passes each touch every
// row), and a progressive JPEG, whose coefficients libjpeg keeps for the
// whole image. Throws HostError "PATH: problem" like ReadImageFile.
std::unique_ptr<ImageRows> OpenImageFile(const std::string& path);

// The same over any input, recognising the format from its first bytes.
std::unique_ptr<ImageRows> OpenImageRows(std::unique_ptr<InputBytes> in);

// Reads and decodes a whole file, through the same decoders. Throws
// HostError "PATH: problem" when the file cannot be read, is truncated or
// corrupt, or is in a format not read here.
RasterImage ReadImageFile(const std::string& path);

// Decodes an image held in memory; name is the file name used in messages.
RasterImage DecodeImage(const uint8_t* data, size_t size, const std::string& name);

}  // namespace inkband::host
