#include "image/raster_image.h"

#include <algorithm>

#include "image/host_error.h"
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
  const int channels = Channels(image.format);
  for (int y = 0; y < height; ++y) {
    const int y0 = y * factor, y1 = std::min(image.height, y0 + factor);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * factor, x1 = std::min(image.width, x0 + factor);
      for (int c = 0; c < channels; ++c) {
        uint32_t sum = 0;
        for (int sy = y0; sy < y1; ++sy) {
          const uint8_t* src = image.Row(sy);
          for (int sx = x0; sx < x1; ++sx) sum += src[sx * channels + c];
        }
        const uint32_t n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
        out.Row(y)[x * channels + c] = static_cast<uint8_t>((sum + n / 2) / n);
      }
    }
  }
  return out;
}

}  // namespace inkband::host
