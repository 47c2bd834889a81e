// The Netpbm formats: PBM, PGM and PPM (plain P1-P3 and raw P4-P6) and PAM
// (P7 with TUPLTYPE BLACKANDWHITE, GRAYSCALE, RGB, CMYK, the _ALPHA forms).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "raster_image.h"

namespace inkband::host {

bool LooksLikePnm(const uint8_t* data, size_t size) noexcept;
RasterImage DecodePnm(const uint8_t* data, size_t size, const std::string& name);

// Raw PGM (grey), PPM (RGB) or PAM (CMYK) with maxval 255.
std::vector<uint8_t> EncodePnm(const RasterImage& image);

}  // namespace inkband::host
