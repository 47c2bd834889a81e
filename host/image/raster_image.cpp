#include "image/raster_image.h"

#include <algorithm>

#include "base/host_error.h"
#include "image/box_filter.h"
#include "image/image_rows.h"

namespace inkband::host {

const char* PixelFormatName(PixelFormat format) noexcept {
  switch (format) {
    case PixelFormat::kGrey:
      return "grey";
    case PixelFormat::kRgb:
      return "RGB";
    case PixelFormat::kCmyk:
      return "CMYK";
  }
  return "?";
}

RasterImage::RasterImage(int w, int h, PixelFormat f)
    : width(w),
      height(h),
      format(f),
      pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(Channels(f))) {}

RasterImage ScaleToWidth(const RasterImage& image, int width) {
  RasterRows rows(image);
  ScaledRows scaled(rows, width);
  return ReadAllRows(scaled);
}

RasterImage ShrinkBy(const RasterImage& image, int factor) {
  if (factor <= 1) return image;
  const int width = std::max(1, (image.width + factor - 1) / factor);
  const int height = std::max(1, (image.height + factor - 1) / factor);
  RasterImage out(width, height, image.format);
  std::vector<std::pair<int, int>> columns;
  for (int x = 0; x < width; ++x) {
    columns.emplace_back(x * factor, std::min(image.width, x * factor + factor));
  }
  BoxFilter box(std::move(columns), static_cast<size_t>(Channels(image.format)));
  for (int y = 0; y < height; ++y) {
    for (int sy = y * factor; sy < std::min(image.height, y * factor + factor); ++sy) {
      box.Add(image.Row(sy));
    }
    box.Finish(out.Row(y));
  }
  return out;
}

}  // namespace inkband::host
