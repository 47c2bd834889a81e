// An 8-bit raster image held in memory: grey, RGB or CMYK, rows top to bottom,
// channels interleaved. CMYK values are ink amounts (0 no ink, 255 full).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inkband::host {

enum class PixelFormat { kGrey, kRgb, kCmyk };

constexpr int Channels(PixelFormat format) {
  return format == PixelFormat::kGrey ? 1 : format == PixelFormat::kRgb ? 3 : 4;
}

const char* PixelFormatName(PixelFormat format) noexcept;

struct RasterImage {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::kGrey;
  std::vector<uint8_t> pixels;  // height rows of width * Channels(format) bytes

  RasterImage() = default;
  RasterImage(int w, int h, PixelFormat f);

  size_t RowBytes() const {
    return static_cast<size_t>(width) * static_cast<size_t>(Channels(format));
  }
  uint8_t* Row(int y) { return pixels.data() + RowBytes() * static_cast<size_t>(y); }
  const uint8_t* Row(int y) const { return pixels.data() + RowBytes() * static_cast<size_t>(y); }
};

// Resamples the image to the given width, keeping its aspect ratio (area
// averaging when shrinking, nearest pixel when enlarging).
RasterImage ScaleToWidth(const RasterImage& image, int width);

// Shrinks by an integer factor, averaging factor x factor blocks (a partial
// block at the right or bottom edge averages the pixels it has).
RasterImage ShrinkBy(const RasterImage& image, int factor);

}  // namespace inkband::host
