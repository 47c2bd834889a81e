// Separation of grey, RGB and CMYK pixels into the job's inks.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pixel_loop_cases.h"
#include "print/ink_separation.h"
#include "print/job_settings.h"

namespace inkband::host {
namespace {

// Coverage of every plane for one pixel.
std::vector<int> Separate(int planes, bool grey, bool seventh, PixelFormat format,
                          std::vector<uint8_t> pixel) {
  const InkSeparator separator(LayoutWith(planes), grey, seventh);
  std::array<uint8_t, 7> cover{};
  std::array<uint8_t*, 7> rows{};
  for (size_t p = 0; p < 7; ++p) rows[p] = &cover[p];
  separator.Separate(pixel.data(), format, 1, rows.data());
  return std::vector<int>(cover.begin(), cover.begin() + planes);
}

TEST(InkSeparation, PixelsGoToTheRightInks) {
  using F = PixelFormat;
  struct Case {
    const char* name;
    int planes;
    bool grey, seventh;
    F format;
    std::vector<uint8_t> pixel;
    std::vector<int> want;  // C M Y K c m R, as many as planes
  } cases[] = {
      {"white paper takes no ink", 6, false, false, F::kRgb, {255, 255, 255}, {0, 0, 0, 0, 0, 0}},
      {"grey pixel: K alone", 6, false, false, F::kGrey, {55}, {0, 0, 0, 200, 0, 0}},
      {"neutral RGB: K alone", 4, false, false, F::kRgb, {100, 100, 100}, {0, 0, 0, 155}},
      {"cyan: dark cyan, no light", 6, false, false, F::kRgb, {0, 255, 255}, {255, 0, 0, 0, 0, 0}},
      {"pale cyan: light cyan alone",
       6,
       false,
       false,
       F::kRgb,
       {215, 255, 255},
       {0, 0, 0, 0, 120, 0}},
      {"mid magenta: both magentas",
       6,
       false,
       false,
       F::kRgb,
       {255, 85, 255},
       {0, 128, 0, 0, 0, 127}},
      {"four planes have no light inks", 4, false, false, F::kRgb, {215, 255, 255}, {40, 0, 0, 0}},
      {"red without the seventh ink",
       7,
       false,
       false,
       F::kRgb,
       {255, 0, 0},
       {0, 255, 255, 0, 0, 0, 0}},
      {"red with the seventh ink", 7, false, true, F::kRgb, {255, 0, 0}, {0, 0, 0, 0, 0, 0, 255}},
      {"orange: red plus yellow",
       7,
       false,
       true,
       F::kRgb,
       {255, 128, 0},
       {0, 0, 128, 0, 0, 0, 127}},
      {"CMYK passes through", 4, false, false, F::kCmyk, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"grey mode prints colour as K", 4, true, false, F::kRgb, {255, 0, 0}, {0, 0, 0, 179}},
      {"one plane prints colour as K", 1, false, false, F::kRgb, {0, 0, 255}, {226}},
      {"grey mode prints CMYK as K",
       6,
       true,
       false,
       F::kCmyk,
       {0, 0, 0, 200},
       {0, 0, 0, 200, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Separate(c.planes, c.grey, c.seventh, c.format, c.pixel), c.want) << c.name;
  }
}

// Inks multiply on paper: with complete grey replacement, (1 - C)(1 - K)
// must give back the red channel (likewise green and blue), and light inks
// carry a third of the density, so dark + light / 3 is the ink's coverage.
TEST(InkSeparation, InksOnPaperReproduceTheColour) {
  const InkSeparator four(LayoutWith(4), false, false);
  const InkSeparator six(LayoutWith(6), false, false);
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 17) {
      for (int b = 0; b < 256; b += 51) {
        const uint8_t px[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
        std::array<uint8_t, 7> c4{}, c6{};
        std::array<uint8_t*, 7> rows4{}, rows6{};
        for (size_t p = 0; p < 7; ++p) rows4[p] = &c4[p], rows6[p] = &c6[p];
        four.Separate(px, PixelFormat::kRgb, 1, rows4.data());
        six.Separate(px, PixelFormat::kRgb, 1, rows6.data());
        const double k = c4[3] / 255.0;
        for (size_t ch = 0; ch < 3; ++ch) {
          const double paper = (1 - c4[ch] / 255.0) * (1 - k) * 255;
          EXPECT_NEAR(paper, px[ch], 1.5) << r << "," << g << "," << b << " channel " << ch;
        }
        for (size_t ch = 0; ch < 2; ++ch) {
          EXPECT_NEAR(c6[ch] + c6[ch + 4] * kLightInkDensity / 255.0, c4[ch], 1.0)
              << r << "," << g << "," << b << " ink " << ch;
        }
      }
    }
  }
}

TEST(InkSeparation, PlanesThatCannotTakeInkAreMarkedUnused) {
  const InkSeparator grey(LayoutWith(6), true, false);
  const InkSeparator seven(LayoutWith(7), false, false);
  const InkSeparator sevenFilled(LayoutWith(7), false, true);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(grey.PlaneUsed(p), p == 3) << p;
  for (int p = 0; p < 7; ++p) EXPECT_EQ(seven.PlaneUsed(p), p != 6) << p;
  for (int p = 0; p < 7; ++p) EXPECT_TRUE(sevenFilled.PlaneUsed(p)) << p;
}

}  // namespace
}  // namespace inkband::host
