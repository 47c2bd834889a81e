// The Netpbm formats: PBM, PGM and PPM (plain P1-P3 and raw P4-P6) and PAM
// (P7 with TUPLTYPE BLACKANDWHITE, GRAYSCALE, RGB, CMYK, the _ALPHA forms).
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

bool LooksLikePnm(const uint8_t* data, size_t size) noexcept;
// The rows of a Netpbm image read from in, one at a time, straight from the
// file. Throws HostError "NAME: problem" for a damaged or truncated image.
std::unique_ptr<ImageRows> OpenPnmRows(std::unique_ptr<InputBytes> in);
// The same, reading from in, which must outlive the rows: once every row is
// read, in stands right after the image, where a stream of several images
// has the next one. Its messages name an image after the first of the stream
// "NAME (image N)".
std::unique_ptr<ImageRows> OpenNextPnmRows(InputBytes& in, int number);
RasterImage DecodePnm(const uint8_t* data, size_t size, const std::string& name);

// Raw PGM (grey), PPM (RGB) or PAM (CMYK) with maxval 255.
std::vector<uint8_t> EncodePnm(const RasterImage& image);

}  // namespace inkband::host
