// JPEG reading through libjpeg-turbo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/file_bytes.h"
#include "image/image_rows.h"
#include "image/raster_image.h"

namespace inkband::host {

bool LooksLikeJpeg(const uint8_t* data, size_t size) noexcept;
// The rows of a JPEG read from in, one scanline at a time. Throws HostError
// "NAME: problem" for a damaged, truncated or unsupported image.
std::unique_ptr<ImageRows> OpenJpegRows(std::unique_ptr<InputBytes> in);

}  // namespace inkband::host
