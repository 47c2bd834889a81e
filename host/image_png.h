// PNG reading and writing through libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "raster_image.h"

namespace inkband::host {

bool LooksLikePng(const uint8_t* data, size_t size) noexcept;
RasterImage DecodePng(const uint8_t* data, size_t size, const std::string& name);

// Encodes a grey or RGB image as an 8-bit PNG.
std::vector<uint8_t> EncodePng(const RasterImage& image);

// Writes a grey or RGB image as PNG; throws HostError "PATH: problem".
void WritePngFile(const std::string& path, const RasterImage& image);

}  // namespace inkband::host
