// Sheet sizes as users name them: listed sizes, custom sizes, their areas.
#include "print/sheet_size_names.h"

#include <gtest/gtest.h>

#include "base/host_error.h"

namespace inkband::host {
namespace {

TEST(SheetSizeNames, ListedSizesAreFoundByLabelOrPwgNameInAnyCase) {
  struct Case {
    const char* text;
    const char* label;
  };
  const Case cases[] = {{"A4", "A4"},
                        {"a4", "A4"},
                        {"LETTER", "Letter"},
                        {"na_legal_8.5x14in", "Legal"},
                        {"ISO_A5_148x210mm", "A5"},
                        {"4X6", "4x6"},
                        {"5x7", "5x7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SheetSize sheet = ParseSheetSize(c.text);
    EXPECT_STREQ(sheet.label, c.label);
    EXPECT_EQ(FindSheetSizeNamed(c.text), FindSheetSize(sheet.pwgName));
  }
  EXPECT_EQ(FindSheetSizeNamed("A3"), nullptr);
  EXPECT_STREQ(kDefaultSheet.label, "A4");
  EXPECT_EQ(DescribeSheet(*FindSheetSizeNamed("Letter")), "Letter (215.9 x 279.4 mm)");
}

TEST(SheetSizeNames, CustomSizesInMillimetresOrInches) {
  const SheetSize mm = ParseSheetSize("100x150mm");
  EXPECT_EQ(mm.widthHundredthsMm, 10000);
  EXPECT_EQ(mm.lengthHundredthsMm, 15000);
  EXPECT_EQ(DescribeSheet(mm), "custom 100 x 150 mm");
  const SheetSize in = ParseSheetSize("8X10.5IN");
  EXPECT_EQ(in.widthHundredthsMm, 20320);
  EXPECT_EQ(in.lengthHundredthsMm, 26670);
  for (const char* bad : {"A3", "", "100x150", "x150mm", "100xmm", "1.2.3x150mm", "-100x150mm",
                          "100x150cm", "100*150mm", ".x150mm"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseSheetSize(bad), HostError);
  }
  for (const char* outside : {"40x150mm", "220x297mm", "8.5x45in"}) {
    SCOPED_TRACE(outside);
    try {
      ParseSheetSize(outside);
      ADD_FAILURE() << "accepted";
    } catch (const HostError& e) {
      EXPECT_NE(std::string(e.what()).find("outside what the printer feeds"), std::string::npos)
          << e.what();
    }
  }
}

TEST(SheetSizeNames, PrintableAreaOfANamedOrCustomSheet) {
  // A4 is 4961 x 7016 pixels at 600 dpi; a quarter inch (150 pixels) goes on
  // every side.
  const PrintableArea a4 = PrintableAreaOfSheet(kDefaultSheet, 600, 600, 2);
  EXPECT_EQ(a4.width, 4661);
  EXPECT_EQ(a4.height, 6716);
  EXPECT_EQ(a4.left, 150);
  const PrintableArea card = PrintableAreaOfSheet(ParseSheetSize("4x6in"), 300, 300, 2);
  EXPECT_EQ(card.width, 1050);
  EXPECT_EQ(card.height, 1650);
}

}  // namespace
}  // namespace inkband::host
