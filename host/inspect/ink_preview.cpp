#include "inspect/ink_preview.h"

#include <algorithm>

#include "print/ink_separation.h"

namespace inkband::host {

namespace {

// How much of each RGB channel a full-density dot of the ink absorbs, /255.
struct InkFilter {
  int r, g, b;
};

InkFilter FilterOf(char ink) {
  switch (ink) {
    case 'C':
      return {255, 0, 0};
    case 'M':
      return {0, 255, 0};
    case 'Y':
      return {0, 0, 255};
    case 'c':
      return {kLightInkDensity, 0, 0};
    case 'm':
      return {0, kLightInkDensity, 0};
    case 'R':
      return {0, 255, 255};
    default:
      return {255, 255, 255};  // K
  }
}

}  // namespace

RasterImage RenderInks(const PlaneRasters& planes, const JobLayout& layout, int shrink,
                       int paperWidth, int paperHeight) {
  const int width = std::max({planes.Pixels(), paperWidth, 1});
  const int height = std::max({planes.lines, paperHeight, 1});
  RasterImage image(width, height, PixelFormat::kRgb);
  std::fill(image.pixels.begin(), image.pixels.end(), 0xff);
  const int count = std::min(planes.planeCount, layout.planeCount);
  for (int p = 0; p < count; ++p) {
    const InkFilter filter = FilterOf(layout.planes[p].ink);
    const int top = std::max<int>(layout.planes[p].levels - 1, 1);
    for (int y = 0; y < planes.lines; ++y) {
      uint8_t* row = image.Row(y);
      for (int x = 0; x < planes.Pixels(); ++x) {
        const int level = std::min(planes.Pixel(p, y, x), top);
        if (level == 0) continue;
        // Transmission of each channel through this dot, applied multiplicatively.
        const int channel[3] = {filter.r, filter.g, filter.b};
        for (int c = 0; c < 3; ++c) {
          const int absorbed = channel[c] * level / top;  // of 255
          uint8_t& value = row[x * 3 + c];
          value = static_cast<uint8_t>((value * (255 - absorbed) + 127) / 255);
        }
      }
    }
  }
  return ShrinkBy(image, shrink);
}

}  // namespace inkband::host
