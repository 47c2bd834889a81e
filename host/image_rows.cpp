#include "image_rows.h"

#include <algorithm>
#include <cstring>

#include "host_error.h"

namespace inkband::host {

const uint8_t* ImageRows::NextRow() {
  if (failed_) {
    // A decoder that has reported damage is in no state to go on.
    throw HostError(name() + ": no rows after the damage at row " + std::to_string(next_));
  }
  if (next_ >= height_) {
    throw HostError(name() + ": all " + std::to_string(height_) + " rows have been read");
  }
  try {
    const uint8_t* row = DecodeRow(next_);
    ++next_;
    return row;
  } catch (...) {
    failed_ = true;
    throw;
  }
}

RasterRows::RasterRows(const RasterImage& image, std::string name)
    : image_(image), name_(std::move(name)) {
  SetShape(image.width, image.height, image.format);
}

RasterImage ReadAllRows(ImageRows& rows) {
  RasterImage image;
  image.width = rows.width();
  image.height = rows.height() - rows.rowsRead();
  image.format = rows.format();
  // The pixel memory grows with the rows actually decoded, so that a header
  // promising more than the data holds costs no more than the data (a pipe's
  // size is not known beforehand to check it against).
  const size_t rowBytes = image.RowBytes();
  const size_t total = rowBytes * static_cast<size_t>(image.height);
  size_t filled = 0;
  while (filled < total) {
    if (filled == image.pixels.size()) {
      image.pixels.resize(
          std::min(total, std::max({2 * filled, filled + rowBytes, size_t{1} << 20})));
    }
    std::memcpy(image.pixels.data() + filled, rows.NextRow(), rowBytes);
    filled += rowBytes;
  }
  return image;
}

}  // namespace inkband::host
