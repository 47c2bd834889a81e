#include "inspect/ink_preview.h"

#include <algorithm>
#include <cstring>

#include "inspect/preview_renderer.h"
#include "print/ink_separation.h"

namespace inkband::host {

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

RasterImage RenderInks(const PlaneRasters& planes, const JobLayout& layout, int shrink,
                       int paperWidth, int paperHeight) {
  const int width = std::max({planes.Pixels(), paperWidth, 1});
  const int height = std::max({planes.lines, paperHeight, 1});
  constexpr int kBandRows = 16;
  RasterImage image(static_cast<int>(PreviewRenderer::Shrunk(width, std::max(shrink, 1))),
                    static_cast<int>(PreviewRenderer::Shrunk(height, std::max(shrink, 1))),
                    PixelFormat::kRgb);
  int y = 0;
  PreviewRenderer renderer(layout, width, height, shrink, kBandRows, [&](const uint8_t* rgb) {
    std::memcpy(image.Row(y++), rgb, image.RowBytes());
  });
  const int count = std::min(planes.planeCount, layout.planeCount);
  for (int line = 0; line < planes.lines; ++line) {
    for (int p = 0; p < count; ++p) {
      renderer.Line(p, line, planes.Line(p, line), static_cast<size_t>(planes.lineBytes));
    }
  }
  renderer.Finish();
  return image;
}

}  // namespace inkband::host
