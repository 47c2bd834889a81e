// The drivers' one page-raster check: what each kind of header becomes, and
// which fault each hostile or inconsistent one gives.
#include "print/raster_page_check.h"

#include <gtest/gtest.h>

#include <functional>

namespace inkband::host {
namespace {

// Two drivers' rules: grey and RGB at 600 or 300 dpi; every layout at 600.
constexpr uint32_t kGreyAndRgb[] = {kRasterSpaceW, kRasterSpaceSGrey, kRasterSpaceRgb,
                                    kRasterSpaceSRgb};
constexpr uint32_t kEverySpace[] = {kRasterSpaceW,   kRasterSpaceSGrey, kRasterSpaceK,
                                    kRasterSpaceRgb, kRasterSpaceSRgb,  kRasterSpaceAdobeRgb,
                                    kRasterSpaceCmyk};
constexpr uint32_t kTwoResolutions[] = {600, 300};
constexpr uint32_t kOneResolution[] = {600};
constexpr RasterRules kFilterRules{kGreyAndRgb, kTwoResolutions};
constexpr RasterRules kAppRules{kEverySpace, kOneResolution};

// An RGB page of 400 x 500 pixels at 600 dpi.
RasterHeaderNumbers Rgb() {
  RasterHeaderNumbers h;
  h.width = 400;
  h.height = 500;
  h.bitsPerColor = 8;
  h.bitsPerPixel = 24;
  h.bytesPerLine = 1200;
  h.colourSpace = kRasterSpaceRgb;
  h.colourOrder = kRasterOrderChunky;
  h.xdpi = h.ydpi = 600;
  return h;
}

void Space(RasterHeaderNumbers& h, uint32_t space, uint32_t channels) {
  h.colourSpace = space;
  h.bitsPerPixel = 8 * channels;
  h.bytesPerLine = h.width * channels;
}

struct PageCase {
  const char* name;
  RasterRules rules;
  std::function<void(RasterHeaderNumbers&)> change;
  RasterFault fault;
  const char* message;  // part of the message of a fault
  RasterColours colours = RasterColours::kRgb;
};

TEST(RasterPageCheck, EachHeaderGivesItsLayoutOrItsFault) {
  const PageCase cases[] = {
      {"RGB", kFilterRules, [](auto&) {}, RasterFault::kNone, ""},
      {"sRGB at 300 dpi", kFilterRules,
       [](auto& h) {
         Space(h, kRasterSpaceSRgb, 3);
         h.xdpi = h.ydpi = 300;
       },
       RasterFault::kNone, ""},
      {"W", kFilterRules, [](auto& h) { Space(h, kRasterSpaceW, 1); }, RasterFault::kNone, "",
       RasterColours::kWhite},
      {"sGray", kAppRules, [](auto& h) { Space(h, kRasterSpaceSGrey, 1); }, RasterFault::kNone, "",
       RasterColours::kWhite},
      {"K", kAppRules, [](auto& h) { Space(h, kRasterSpaceK, 1); }, RasterFault::kNone, "",
       RasterColours::kBlack},
      {"Adobe RGB", kAppRules, [](auto& h) { Space(h, kRasterSpaceAdobeRgb, 3); },
       RasterFault::kNone, ""},
      {"CMYK", kAppRules, [](auto& h) { Space(h, kRasterSpaceCmyk, 4); }, RasterFault::kNone, "",
       RasterColours::kCmyk},
      {"the largest sheet at 300 dpi", kFilterRules,
       [](auto& h) {
         h.xdpi = h.ydpi = 300;
         h.width = 9 * 300;
         h.height = 45 * 300;
         h.bytesPerLine = 3 * h.width;
       },
       RasterFault::kNone, ""},
      // A space the driver does not print, and one no raster names.
      {"K to the filter", kFilterRules, [](auto& h) { Space(h, kRasterSpaceK, 1); },
       RasterFault::kColourSpace,
       "colour space 3 is not one the printer takes (W, sGray, RGB or sRGB)"},
      {"CMYK to the filter", kFilterRules, [](auto& h) { Space(h, kRasterSpaceCmyk, 4); },
       RasterFault::kColourSpace, "colour space 6"},
      {"CIELab", kAppRules, [](auto& h) { h.colourSpace = 14; }, RasterFault::kColourSpace,
       "colour space 14"},
      {"a word outside the enum", kAppRules, [](auto& h) { h.colourSpace = 437918234; },
       RasterFault::kColourSpace, "colour space 437918234"},
      {"16 bits per colour", kAppRules,
       [](auto& h) {
         h.bitsPerColor = 16;
         h.bitsPerPixel = 48;
         h.bytesPerLine *= 2;
       },
       RasterFault::kDepth, "16 bits per colour"},
      {"1-bit K", kAppRules,
       [](auto& h) {
         Space(h, kRasterSpaceK, 1);
         h.bitsPerColor = h.bitsPerPixel = 1;
         h.bytesPerLine = (h.width + 7) / 8;
       },
       RasterFault::kDepth, "1 bits per colour"},
      // Bits per pixel that disagree with the space, bytes per line agreeing
      // with them: rows would be read shorter than the separation uses them.
      {"RGB at 8 bits per pixel", kFilterRules,
       [](auto& h) {
         h.bitsPerPixel = 8;
         h.bytesPerLine = h.width;
       },
       RasterFault::kDepth, "8 bits per pixel for 3 colour(s)"},
      {"CMYK at 24 bits per pixel", kAppRules,
       [](auto& h) {
         Space(h, kRasterSpaceCmyk, 4);
         h.bitsPerPixel = 24;
         h.bytesPerLine = 3 * h.width;
       },
       RasterFault::kDepth, "24 bits per pixel for 4 colour(s)"},
      {"banded", kAppRules, [](auto& h) { h.colourOrder = 1; }, RasterFault::kColourOrder,
       "colour order 1"},
      {"1200 dpi", kFilterRules, [](auto& h) { h.xdpi = h.ydpi = 1200; }, RasterFault::kResolution,
       "resolution 1200x1200 dpi: choose 600 or 300 dpi"},
      {"600x300 dpi", kFilterRules, [](auto& h) { h.ydpi = 300; }, RasterFault::kResolution,
       "600x300"},
      {"300 dpi to one resolution", kAppRules, [](auto& h) { h.xdpi = h.ydpi = 300; },
       RasterFault::kResolution, "choose 600 dpi"},
      {"zero width", kAppRules, [](auto& h) { h.width = 0; }, RasterFault::kEmpty,
       "nothing to print"},
      {"zero height", kAppRules, [](auto& h) { h.height = 0; }, RasterFault::kEmpty,
       "nothing to print"},
      {"one pixel wider than the largest sheet", kAppRules,
       [](auto& h) {
         h.width = 9 * 600 + 1;
         h.bytesPerLine = 3 * h.width;
       },
       RasterFault::kTooLarge, "larger than a 9x45 inch sheet at 600 dpi"},
      {"one row longer than the largest sheet at 300 dpi", kFilterRules,
       [](auto& h) {
         h.xdpi = h.ydpi = 300;
         h.height = 45 * 300 + 1;
       },
       RasterFault::kTooLarge, "larger than a 9x45"},
      {"enormous height", kAppRules, [](auto& h) { h.height = 0xffffffffu; },
       RasterFault::kTooLarge, "larger than"},
      // Width times depth wraps to 8 in 32 bits.
      {"width times depth past 32 bits", kAppRules,
       [](auto& h) {
         h.width = 0x2aaaaaab;
         h.bytesPerLine = 1;
       },
       RasterFault::kTooLarge, "larger than"},
      {"bytes per line too short", kAppRules, [](auto& h) { h.bytesPerLine -= 3; },
       RasterFault::kBytesPerLine, "1197 bytes per line for 400 pixels of 24 bits"},
      {"bytes per line too long", kAppRules, [](auto& h) { h.bytesPerLine += 3; },
       RasterFault::kBytesPerLine, "(1200 expected)"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    RasterHeaderNumbers header = Rgb();
    c.change(header);
    const CheckedRaster page = CheckPageRaster(header, c.rules);
    ASSERT_EQ(page.fault, c.fault) << page.message;
    if (c.fault != RasterFault::kNone) {
      EXPECT_NE(page.message.find(c.message), std::string::npos) << page.message;
      continue;
    }
    EXPECT_EQ(page.width, static_cast<int>(header.width));
    EXPECT_EQ(page.height, static_cast<int>(header.height));
    EXPECT_EQ(page.dpi, static_cast<int>(header.xdpi));
    EXPECT_EQ(page.bytesPerLine, header.bytesPerLine);
    EXPECT_EQ(page.colours, c.colours);
  }
}

}  // namespace
}  // namespace inkband::host
