#include "inspect/preview_renderer.h"

#include <algorithm>

#include "inspect/ink_preview.h"

namespace inkband::host {

PreviewRenderer::PreviewRenderer(const JobLayout& layout, int width, int64_t height, int shrink,
                                 int bandRows, RowSink sink)
    : layout_(layout),
      width_(std::max(width, 1)),
      height_(std::max<int64_t>(height, 1)),
      shrink_(std::max(shrink, 1)),
      bandRows_(std::max(bandRows, 1)),
      sink_(std::move(sink)),
      outWidth_(static_cast<int>(Shrunk(width_, shrink_))) {
  const auto dots = static_cast<size_t>(width_) * 3;
  band_.assign(static_cast<size_t>(bandRows_) * dots, 0xff);
  paper_.assign(dots, 0xff);
  const auto out = static_cast<size_t>(outWidth_) * 3;
  sums_.assign(out, 0);
  row_.assign(out, 0xff);
  columns_.resize(static_cast<size_t>(outWidth_));
  for (int x = 0; x < outWidth_; ++x) {
    columns_[static_cast<size_t>(x)] =
        static_cast<uint32_t>(std::min(shrink_, width_ - x * shrink_));
  }
}

void PreviewRenderer::Line(int plane, int64_t line, const uint8_t* pixels, size_t bytes) {
  if (line < done_ || line >= height_) return;
  const int64_t top = line - line % bandRows_;
  if (top != bandTop_) {
    FlushBand();
    AddPaper(top - done_);
    bandTop_ = top;
  }
  uint8_t* row = band_.data() + static_cast<size_t>(line - top) * static_cast<size_t>(width_) * 3;
  const PlaneSpec& spec = layout_.planes[static_cast<size_t>(plane)];
  const InkFilter filter = FilterOf(spec.ink);
  const int channel[3] = {filter.r, filter.g, filter.b};
  const int top_level = std::max<int>(spec.levels - 1, 1);
  const int bits = layout_.bitsPerPixel;
  const int perByte = 8 / bits;
  const int mask = (1 << bits) - 1;
  const int64_t count = std::min<int64_t>(static_cast<int64_t>(bytes) * perByte, width_);
  for (int x = 0; x < count; ++x) {
    const int shift = 8 - bits * (x % perByte + 1);
    const int level = std::min((pixels[x / perByte] >> shift) & mask, top_level);
    if (level == 0) continue;
    // Transmission of each channel through this dot, applied multiplicatively.
    uint8_t* dot = row + static_cast<size_t>(x) * 3;
    for (int c = 0; c < 3; ++c) {
      const int absorbed = channel[c] * level / top_level;  // of 255
      dot[c] = static_cast<uint8_t>((dot[c] * (255 - absorbed) + 127) / 255);
    }
  }
}

void PreviewRenderer::FlushBand() {
  if (bandTop_ < 0) return;
  const int64_t rows = std::min<int64_t>(bandRows_, height_ - bandTop_);
  const size_t stride = static_cast<size_t>(width_) * 3;
  for (int64_t y = 0; y < rows; ++y) AddRow(band_.data() + static_cast<size_t>(y) * stride);
  std::fill(band_.begin(), band_.end(), 0xff);
  done_ = bandTop_ + rows;
  bandTop_ = -1;
}

void PreviewRenderer::AddRow(const uint8_t* rgb) {
  if (shrink_ == 1) {
    sink_(rgb);
    return;
  }
  for (int x = 0; x < width_; ++x) {
    uint32_t* sum = sums_.data() + static_cast<size_t>(x / shrink_) * 3;
    const uint8_t* dot = rgb + static_cast<size_t>(x) * 3;
    sum[0] += dot[0];
    sum[1] += dot[1];
    sum[2] += dot[2];
  }
  if (++sumRows_ == shrink_) EmitRow();
}

// Rows of bare paper: whole blocks of them go out as they are.
void PreviewRenderer::AddPaper(int64_t rows) {
  while (rows > 0 && sumRows_ != 0) {
    AddRow(paper_.data());
    --rows;
  }
  std::fill(row_.begin(), row_.end(), 0xff);
  for (; rows >= shrink_; rows -= shrink_) sink_(shrink_ == 1 ? paper_.data() : row_.data());
  for (; rows > 0; --rows) AddRow(paper_.data());
}

void PreviewRenderer::EmitRow() {
  for (size_t x = 0; x < columns_.size(); ++x) {
    const uint32_t n = columns_[x] * static_cast<uint32_t>(sumRows_);
    for (size_t c = 0; c < 3; ++c) {
      uint32_t& sum = sums_[x * 3 + c];
      row_[x * 3 + c] = static_cast<uint8_t>((sum + n / 2) / n);
      sum = 0;
    }
  }
  sumRows_ = 0;
  sink_(row_.data());
}

void PreviewRenderer::Finish() {
  FlushBand();
  AddPaper(height_ - done_);
  done_ = height_;
  if (sumRows_ > 0) EmitRow();
}

}  // namespace inkband::host
