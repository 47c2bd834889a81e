// JPEG reading through libjpeg-turbo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "raster_image.h"

namespace inkband::host {

bool LooksLikeJpeg(const uint8_t* data, size_t size) noexcept;
RasterImage DecodeJpeg(const uint8_t* data, size_t size, const std::string& name);

}  // namespace inkband::host
