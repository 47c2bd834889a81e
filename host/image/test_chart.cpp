#include "image/test_chart.h"

#include <algorithm>
#include <array>

#include "base/host_error.h"

namespace inkband::host {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

void Fill(RasterImage& image, int x0, int y0, int x1, int y1, Rgb colour) {
  x0 = std::clamp(x0, 0, image.width);
  x1 = std::clamp(x1, 0, image.width);
  y0 = std::clamp(y0, 0, image.height);
  y1 = std::clamp(y1, 0, image.height);
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = image.Row(y);
    for (int x = x0; x < x1; ++x) {
      row[3 * x] = colour.r;
      row[3 * x + 1] = colour.g;
      row[3 * x + 2] = colour.b;
    }
  }
}

// A ramp from paper white to the full colour, left to right.
void Ramp(RasterImage& image, int x0, int y0, int x1, int y1, Rgb full) {
  const int span = std::max(x1 - x0 - 1, 1);
  for (int x = x0; x < x1; ++x) {
    const int t = (x - x0) * 255 / span;
    auto mix = [t](uint8_t c) { return static_cast<uint8_t>(255 - (255 - c) * t / 255); };
    Fill(image, x, y0, x + 1, y1, {mix(full.r), mix(full.g), mix(full.b)});
  }
}

}  // namespace

RasterImage DrawTestChart(int width, int height) {
  if (width < 96 || height < 72) throw HostError("the test chart needs at least 96 x 72 pixels");
  RasterImage image(width, height, PixelFormat::kRgb);
  std::fill(image.pixels.begin(), image.pixels.end(), 0xff);

  // A wide margin on the left, narrower ones elsewhere; all blank.
  const int left = width / 6, right = width - width / 24;
  const int top = height / 12, bottom = height - height / 24;
  const int inner = right - left;
  const int section = (bottom - top) / 16;  // vertical unit

  // Ramps of every ink, one strip each, with a thin blank gap between them.
  static constexpr std::array<Rgb, 6> kRamps = {{
      {0, 255, 255},  // cyan: light cyan covers its pale end
      {255, 0, 255},  // magenta, with light magenta likewise
      {255, 255, 0},  // yellow
      {0, 0, 0},      // black
      {255, 0, 0},    // red: magenta and yellow together
      {0, 0, 255},    // blue: cyan and magenta
  }};
  int y = top;
  for (const Rgb& colour : kRamps) {
    Ramp(image, left, y, right, y + section - section / 5, colour);
    y += section;
  }

  // A blank area two units tall: whole bands without ink.
  y += 2 * section;

  // Colour patches: primaries, secondaries, greys and mixed tones.
  static constexpr std::array<Rgb, 12> kPatches = {{
      {0, 255, 255},
      {255, 0, 255},
      {255, 255, 0},
      {0, 0, 0},
      {255, 0, 0},
      {0, 160, 0},
      {0, 0, 255},
      {128, 128, 128},
      {192, 192, 192},
      {200, 120, 60},
      {60, 120, 200},
      {230, 200, 230},
  }};
  const int patchRows = 2, patchColumns = 6;
  const int patchWidth = inner / patchColumns, patchHeight = 2 * section;
  for (int i = 0; i < patchRows * patchColumns; ++i) {
    const int px = left + (i % patchColumns) * patchWidth;
    const int py = y + (i / patchColumns) * patchHeight;
    Fill(image, px + patchWidth / 10, py + patchHeight / 10, px + patchWidth - patchWidth / 10,
         py + patchHeight - patchHeight / 10, kPatches[static_cast<size_t>(i)]);
  }
  y += patchRows * patchHeight + section;

  // Fine lines: one-pixel verticals at growing spacing, one-pixel
  // horizontals, and single dots at the edges of the printed area.
  const int linesBottom = std::min(y + 3 * section, bottom);
  for (int x = left, gap = 2; x < left + inner / 2; x += gap, gap = gap % 8 + 2) {
    Fill(image, x, y, x + 1, linesBottom, {0, 0, 0});
  }
  for (int ly = y, gap = 2; ly < linesBottom; ly += gap, gap = gap % 8 + 2) {
    Fill(image, left + inner / 2 + section / 2, ly, right, ly + 1,
         ly % 3 == 0   ? Rgb{0, 0, 0}
         : ly % 3 == 1 ? Rgb{0, 255, 255}
                       : Rgb{255, 0, 255});
  }
  Fill(image, left, bottom - 1, left + 1, bottom, {0, 0, 0});
  Fill(image, right - 1, bottom - 1, right, bottom, {0, 0, 0});
  Fill(image, right - 1, top, right, top + 1, {0, 0, 0});
  return image;
}

}  // namespace inkband::host
