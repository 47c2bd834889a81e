// The names of the job choices that dialogs show, and the printable area of
// a full-sheet raster.
#include "print/print_choices.h"

#include <gtest/gtest.h>

#include "print/job_settings.h"
#include "print/print_pipeline.h"
#include "print/printable_area.h"

namespace inkband::host {
namespace {

TEST(PrintChoices, EveryListedMediaCodeHasAKeywordThatNamesItBack) {
  for (int16_t code : kMediaCodes) {
    const std::string keyword = MediaTypeKeyword(code);
    ASSERT_EQ(MediaCodeForKeyword(keyword), code) << keyword;
  }
  EXPECT_EQ(MediaTypeKeyword(0), "stationery");
  EXPECT_EQ(MediaTypeKeyword(28), "media-28");
}

TEST(PrintChoices, KeywordsOutsideTheListNameNoMediaCode) {
  for (const char* keyword : {"media-99", "media-2", "media-028", "media-+28", "media--1",
                              "media-28x", "media-", "media-0", "photographic", "", "Stationery"}) {
    EXPECT_EQ(MediaCodeForKeyword(keyword), std::nullopt) << keyword;
  }
}

TEST(PrintChoices, QualityLevelsMapOntoListedQualityCodes) {
  EXPECT_EQ(QualityCodeFor(QualityLevel::kDraft), 15);
  EXPECT_EQ(QualityCodeFor(QualityLevel::kNormal), 10);
  EXPECT_EQ(QualityCodeFor(QualityLevel::kHigh), 0);
  EXPECT_STREQ(QualityLevelName(QualityLevel::kNormal), "normal");
}

TEST(PrintableArea, MarginsAndWidthCapOfEachSheet) {
  struct Case {
    const char* sheet;
    int dpi, bitsPerPixel;
    PrintableArea want;
  };
  const Case cases[] = {
      // Letter at 600 dpi: 5100 x 6600 pixels, a quarter inch (150) off each side.
      {"na_letter_8.5x11in", 600, 4, {150, 150, 4800, 6300}},
      {"iso_a4_210x297mm", 600, 4, {150, 150, 4961 - 300, 7016 - 300}},
      {"na_index-4x6_4x6in", 300, 1, {75, 75, 1200 - 150, 1800 - 150}},
      // 1200 dpi four-bit lines stop at the library's longest line (7200 pixels).
      {"na_legal_8.5x14in", 1200, 4, {300, 300, 7200, 16800 - 600}},
  };
  for (const Case& c : cases) {
    const SheetSize* size = FindSheetSize(c.sheet);
    ASSERT_NE(size, nullptr) << c.sheet;
    const int w = HundredthsMmToPixels(size->widthHundredthsMm, c.dpi);
    const int h = HundredthsMmToPixels(size->lengthHundredthsMm, c.dpi);
    const PrintableArea a = PrintableAreaOf(w, h, c.dpi, c.dpi, c.bitsPerPixel);
    EXPECT_EQ(a.left, c.want.left) << c.sheet;
    EXPECT_EQ(a.top, c.want.top) << c.sheet;
    EXPECT_EQ(a.width, c.want.width) << c.sheet;
    EXPECT_EQ(a.height, c.want.height) << c.sheet;
    EXPECT_LE(a.width, MaxLinePixels(c.bitsPerPixel));
  }
  EXPECT_EQ(FindSheetSize("na_ledger_11x17in"), nullptr);
}

TEST(PrintableArea, CropsRowsAndColumnsToTheArea) {
  const PrintableArea a = PrintableAreaOf(5100, 6600, 600, 600, 4);
  EXPECT_FALSE(a.ContainsRow(149));
  EXPECT_TRUE(a.ContainsRow(150));
  EXPECT_TRUE(a.ContainsRow(6449));
  EXPECT_FALSE(a.ContainsRow(6450));
  const uint8_t row[5100 * 3] = {};
  EXPECT_EQ(a.Crop(row, 3), row + 450);
  // A sheet smaller than its margins has nothing printable.
  EXPECT_EQ(PrintableAreaOf(200, 6600, 600, 600, 4).width, 0);
  EXPECT_EQ(PrintableAreaOf(0, 0, 600, 600, 4).width, 0);
}

}  // namespace
}  // namespace inkband::host
