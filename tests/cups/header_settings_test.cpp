// The page header's fields as the job decision's plain choices: what each
// field the PPD sets becomes, passed on unchanged so that the decision sees
// values outside the PPD's choices as they are.
#include "header_settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/host_error.h"
#include "cups_test_support.h"

namespace inkband::cups_driver::testing {
namespace {

// Starts each case from a header like the PPD's, lets the case change a few fields, and compares
// the choices made from it one by one. Media, quality and planes are read from the header, while
// grey and the band resolution follow the RasterPage: the grey 300 dpi case keeps the header of an
// RGB sheet at 600 dpi. The model is simply the caller's argument.
TEST(HeaderSettings, HeaderFieldsBecomeThePlainChoices) {
  struct Case {
    const char* name;
    std::function<void(cups_page_header2_t&)> change;
    RasterPage page;
    // 64 bits wide, so that the largest unsigned 32-bit header word stays 4294967295 and does not
    // turn into -1.
    int64_t media;
    // Optional, because 0 is a quality code too and cannot stand for no choice.
    std::optional<int64_t> code;
    int64_t printQuality;
    bool grey, fourPlanes;
  };
  const RasterPage rgb{400, 400, 600, PixelFormat::kRgb, 1200};
  const RasterPage grey300{400, 400, 300, PixelFormat::kGrey, 400};
  const Case cases[] = {
      {"as the PPD makes it", [](auto&) {}, rgb, 0, std::nullopt, 4, false, false},
      {"draft", [](auto& h) { h.cupsInteger[8] = 3; }, rgb, 0, std::nullopt, 3, false, false},
      {"high, grey at 300 dpi", [](auto& h) { h.cupsInteger[8] = 5; }, grey300, 0, std::nullopt, 5,
       true, false},
      {"not from the PPD", [](auto& h) { h.cupsInteger[8] = 0; }, rgb, 0, std::nullopt, 0, false,
       false},
      {"media 28, four planes",
       [](auto& h) {
         h.cupsMediaType = 28;
         h.cupsInteger[2] = 1;
       },
       rgb, 28, std::nullopt, 4, false, true},
      {"quality code by name",
       [](auto& h) {
         h.cupsInteger[0] = 15;
         h.cupsInteger[1] = 1;
       },
       rgb, 0, 15, 4, false, false},
      {"a code without its marker is no choice", [](auto& h) { h.cupsInteger[0] = 15; }, rgb, 0,
       std::nullopt, 4, false, false},
      // Beyond 16 bits nothing is cut: a cut would turn these into listed codes.
      {"wide values",
       [](auto& h) {
         // Cut to 16 bits, 65564 would become media 28 and the 65546 below quality code 10.
         h.cupsMediaType = 0x10000 + 28;
         h.cupsInteger[0] = 0x10000 + 10;
         h.cupsInteger[1] = 1;
       },
       rgb, 0x10000 + 28, 0x10000 + 10, 4, false, false},
      {"the largest words",
       [](auto& h) {
         h.cupsMediaType = 0xffffffffu;
         h.cupsInteger[8] = 0xffffffffu;
       },
       rgb, 0xffffffffll, std::nullopt, 0xffffffffll, false, false},
  };
  const RasterImage image(400, 400, PixelFormat::kRgb);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so no change carries over to the next.
    cups_page_header2_t header = HeaderFor(image);
    c.change(header);
    const host::UserChoices choices = ChoicesFromHeader(header, c.page, 411);
    EXPECT_EQ(choices.model, 411);
    EXPECT_EQ(choices.media, c.media);
    EXPECT_EQ(choices.qualityCode, c.code);
    EXPECT_EQ(choices.printQuality, c.printQuality);
    EXPECT_EQ(choices.grey, c.grey);
    EXPECT_EQ(choices.fourPlanes, c.fourPlanes);
    EXPECT_EQ(choices.bandResolution, c.page.dpi);
  }
}

}  // namespace
}  // namespace inkband::cups_driver::testing
