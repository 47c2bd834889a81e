#include "image/image_rows.h"

#include <algorithm>
#include <cstring>

#include "base/host_error.h"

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

namespace {

// Source index range [first, last) that output index i of n covers in a source
// of size m; never empty.
void SourceRange(int i, int n, int m, int& first, int& last) {
  first = static_cast<int>(static_cast<int64_t>(i) * m / n);
  last = static_cast<int>(static_cast<int64_t>(i + 1) * m / n);
  if (last <= first) last = first + 1;
  if (last > m) last = m;
  if (first >= m) first = m - 1;
}

}  // namespace

ScaledRows::ScaledRows(ImageRows& source, int width, int height)
    : source_(source), name_(source.name()) {
  if (width <= 0 || height < 0 || source.width() <= 0 || source.height() <= 0) {
    throw HostError("cannot scale an empty image");
  }
  if (source.rowsRead() != 0) throw HostError("cannot scale an image from its middle");
  int64_t rows = height;
  if (rows == 0) {
    rows = (static_cast<int64_t>(source.height()) * width + source.width() / 2) / source.width();
    rows = std::max<int64_t>(rows, 1);
  }
  SetShape(width, static_cast<int>(rows), source.format());
  std::vector<std::pair<int, int>> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    auto& [first, last] = columns[static_cast<size_t>(x)];
    SourceRange(x, width, source.width(), first, last);
  }
  box_.emplace(std::move(columns), static_cast<size_t>(Channels(format())));
  last_.resize(source.RowBytes());
  row_.resize(RowBytes());
}

const uint8_t* ScaledRows::SourceRow(int sy) {
  // Ranges of consecutive output rows follow each other or, when enlarging,
  // repeat the row before.
  while (source_.rowsRead() <= sy) std::memcpy(last_.data(), source_.NextRow(), last_.size());
  return last_.data();
}

const uint8_t* ScaledRows::DecodeRow(int y) {
  // The same size: every box is one pixel, so the rows are the source's.
  if (width() == source_.width() && height() == source_.height()) return source_.NextRow();
  int y0, y1;
  SourceRange(y, height(), source_.height(), y0, y1);
  // Enlarging repeats a source row: the same boxes give the same row.
  if (y0 == lastFirst_ && y1 == lastEnd_) return row_.data();
  for (int sy = y0; sy < y1; ++sy) box_->Add(SourceRow(sy));
  box_->Finish(row_.data());
  lastFirst_ = y0;
  lastEnd_ = y1;
  return row_.data();
}

CroppedRows::CroppedRows(ImageRows& source, int width, int height, int left, int top)
    : source_(source),
      name_(source.name()),
      offset_(static_cast<size_t>(std::max(left, 0)) *
              static_cast<size_t>(Channels(source.format()))),
      top_(top) {
  if (width <= 0 || height <= 0 || left < 0 || top < 0 || width > source.width() - left ||
      height > source.height() - top) {
    throw HostError("cannot crop " + std::to_string(source.width()) + " x " +
                    std::to_string(source.height()) + " pixels to " + std::to_string(width) +
                    " x " + std::to_string(height) + " from " + std::to_string(left) + ", " +
                    std::to_string(top));
  }
  if (source.rowsRead() != 0) throw HostError("cannot crop an image from its middle");
  SetShape(width, height, source.format());
}

const uint8_t* CroppedRows::DecodeRow(int y) {
  if (y == 0) {
    for (int skipped = 0; skipped < top_; ++skipped) source_.NextRow();
  }
  return source_.NextRow() + offset_;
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
    // Grow whenever the next row does not fit: the first size need not be a
    // multiple of the row size.
    if (image.pixels.size() - filled < rowBytes) {
      image.pixels.resize(
          std::min(total, std::max({2 * filled, filled + rowBytes, size_t{1} << 20})));
    }
    std::memcpy(image.pixels.data() + filled, rows.NextRow(), rowBytes);
    filled += rowBytes;
  }
  return image;
}

}  // namespace inkband::host
