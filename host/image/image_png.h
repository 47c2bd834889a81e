// PNG reading and writing through libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/file_bytes.h"
#include "image/image_rows.h"
#include "image/raster_image.h"

namespace inkband::host {

bool LooksLikePng(const uint8_t* data, size_t size) noexcept;
// The rows of a PNG read from in (whose name is used in messages), one at a
// time; an interlaced PNG is decoded whole when opened. Throws HostError
// "NAME: problem" for a damaged, truncated or too large image.
std::unique_ptr<ImageRows> OpenPngRows(std::unique_ptr<InputBytes> in);
RasterImage DecodePng(const uint8_t* data, size_t size, const std::string& name);

// Encodes a grey or RGB image as an 8-bit PNG.
std::vector<uint8_t> EncodePng(const RasterImage& image);

}  // namespace inkband::host
