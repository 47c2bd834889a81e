#include "raster_image.h"

#include <algorithm>

#include "host_error.h"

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
    : width(w), height(h), format(f), pixels(static_cast<size_t>(w) * h * Channels(f)) {}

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

RasterImage Resample(const RasterImage& image, int width, int height) {
  RasterImage out(width, height, image.format);
  const int channels = Channels(image.format);
  for (int y = 0; y < height; ++y) {
    int y0, y1;
    SourceRange(y, height, image.height, y0, y1);
    uint8_t* dst = out.Row(y);
    for (int x = 0; x < width; ++x) {
      int x0, x1;
      SourceRange(x, width, image.width, x0, x1);
      for (int c = 0; c < channels; ++c) {
        uint32_t sum = 0;
        for (int sy = y0; sy < y1; ++sy) {
          const uint8_t* src = image.Row(sy);
          for (int sx = x0; sx < x1; ++sx) sum += src[sx * channels + c];
        }
        const uint32_t n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
        dst[x * channels + c] = static_cast<uint8_t>((sum + n / 2) / n);
      }
    }
  }
  return out;
}

}  // namespace

RasterImage ScaleToWidth(const RasterImage& image, int width) {
  if (width <= 0 || image.width <= 0 || image.height <= 0) {
    throw HostError("cannot scale an empty image");
  }
  int64_t height = (static_cast<int64_t>(image.height) * width + image.width / 2) / image.width;
  height = std::max<int64_t>(height, 1);
  return Resample(image, width, static_cast<int>(height));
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
