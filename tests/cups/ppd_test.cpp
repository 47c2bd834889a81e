// The compiled PPDs against the plane table and the printable area: every
// constraint pairs a media type with a quality code whose cell is empty and
// every empty cell is constrained; the model number, the choices the filter
// reads and each sheet's imageable area; and cupstestppd passes them.
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "cups_test_support.h"
#include "print/job_choices.h"
#include "print/media_type_label.h"
#include "print/print_choices.h"
#include "print/printable_area.h"
#include "print/sheet_size_names.h"

namespace inkband::cups_driver::testing {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using Pair = std::pair<std::string, std::string>;  // media keyword, quality choice

TEST(Ppd, ConstraintsAreExactlyTheEmptyCellsOfEachModel) {
  for (int model = 410; model <= 413; ++model) {
    SCOPED_TRACE(model);
    ppd_file_t* ppd = ppdOpenFile(PpdOf(model).c_str());
    ASSERT_NE(ppd, nullptr);
    EXPECT_EQ(ppd->model_number, model);
    std::set<Pair> forward, backward;
    for (int i = 0; i < ppd->num_consts; ++i) {
      const ppd_const_t& c = ppd->consts[i];
      const std::string a = c.option1, b = c.option2;
      if (a == "MediaType" && b == "InkbandQuality")
        forward.insert({c.choice1, c.choice2});
      else if (a == "InkbandQuality" && b == "MediaType")
        backward.insert({c.choice2, c.choice1});
      else if (a != "InkbandFourPlanes" && b != "InkbandFourPlanes")  // the test below
        ADD_FAILURE() << "constraint between " << a << " and " << b;
    }
    std::set<Pair> empty;
    for (int16_t media : host::kMediaCodes) {
      for (int16_t q : host::kQualityCodes) {
        const int16_t m = static_cast<int16_t>(model);
        if (!host::HasPlanes(m, media, q, false) || !host::HasPlanes(m, media, q, true)) {
          empty.insert({host::MediaTypeKeyword(media), "Q" + std::to_string(q)});
        }
      }
    }
    EXPECT_FALSE(empty.empty());
    EXPECT_EQ(forward, empty);
    EXPECT_EQ(backward, empty);
    ppdClose(ppd);
  }
}

TEST(Ppd, ChoicesAndSheetsAreTheOnesTheFilterAndThePrintableAreaKnow) {
  ppd_file_t* ppd = ppdOpenFile(PpdOf(412).c_str());
  ASSERT_NE(ppd, nullptr);
  ppd_option_t* media = ppdFindOption(ppd, "MediaType");
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(static_cast<size_t>(media->num_choices), std::size(host::kMediaCodes));
  for (int16_t code : host::kMediaCodes) {
    const ppd_choice_t* choice = ppdFindChoice(media, host::MediaTypeKeyword(code).c_str());
    ASSERT_NE(choice, nullptr) << code;
    EXPECT_NE(std::string(choice->code).find("/cupsMediaType " + std::to_string(code)),
              std::string::npos)
        << choice->code;
    // The label the printer application shows for the same media type.
    EXPECT_EQ(std::string(choice->text), host::MediaTypeLabel(code));
  }
  ppd_option_t* quality = ppdFindOption(ppd, "cupsPrintQuality");
  ASSERT_NE(quality, nullptr);
  for (const char* name : {"Draft", "Normal", "High"})
    EXPECT_NE(ppdFindChoice(quality, name), nullptr);
  EXPECT_TRUE(ppd->manual_copies);
  for (const host::SheetSize& sheet : host::kSheetSizes) {
    SCOPED_TRACE(sheet.label);
    const ppd_size_t* size = ppdPageSize(ppd, sheet.label);
    ASSERT_NE(size, nullptr);
    const double margin = host::kMarginHundredthsMm * 72.0 / 2540.0;
    EXPECT_NEAR(size->left, margin, 0.01);
    EXPECT_NEAR(size->bottom, margin, 0.01);
    EXPECT_NEAR(size->width - size->right, margin, 0.01);
    EXPECT_NEAR(size->length - size->top, margin, 0.01);
    EXPECT_NEAR(size->width, sheet.widthHundredthsMm * 72.0 / 2540.0, 0.01);
  }
  // Custom sizes: as the tool's WxHmm takes them, with the same margins.
  EXPECT_TRUE(ppd->variable_sizes);
  EXPECT_NEAR(ppd->custom_min[0], host::kMinSheetHundredthsMm * 72.0 / 2540.0, 0.01);
  EXPECT_NEAR(ppd->custom_max[0], host::kMaxSheetWidthHundredthsMm * 72.0 / 2540.0, 0.01);
  EXPECT_NEAR(ppd->custom_max[1], host::kMaxSheetLengthHundredthsMm * 72.0 / 2540.0, 0.01);
  EXPECT_NEAR(ppd->custom_margins[0], host::kMarginHundredthsMm * 72.0 / 2540.0, 0.01);
  ppdClose(ppd);
}

// libcups, marking the choices as a dialog does: Four Six-Level Planes
// conflicts with every choice where it changes nothing, not with plain paper
// or quality code 0 (nor Automatic, which may give 0).
TEST(Ppd, FourPlanesConflictsWhereItChangesNothing) {
  ppd_file_t* ppd = ppdOpenFile(PpdOf(411).c_str());
  ASSERT_NE(ppd, nullptr);
  struct Case {
    const char* option;
    const char* choice;
    bool conflicts;
  };
  for (const Case& c : {Case{"MediaType", "stationery", false}, Case{"MediaType", "media-28", true},
                        Case{"MediaType", "media-33", true}, Case{"InkbandQuality", "Q0", false},
                        Case{"InkbandQuality", "Auto", false}, Case{"InkbandQuality", "Q10", true},
                        Case{"InkbandQuality", "Q20", true}}) {
    SCOPED_TRACE(std::string(c.option) + "=" + c.choice);
    ppdMarkDefaults(ppd);
    ppdMarkOption(ppd, "InkbandFourPlanes", "True");
    ppdMarkOption(ppd, c.option, c.choice);
    EXPECT_EQ(ppdConflicts(ppd) > 0, c.conflicts);
  }
  ppdClose(ppd);
}

// The PPDs carry the driver's own names in every language of the labels:
// each media type's label in that language's words, the quality-code and
// four-plane options translated.
TEST(Ppd, EveryLanguageHasTheMediaLabelsAndTheDriversOptionNames) {
  const std::string ppd = SlurpFile(PpdOf(413));
  for (const host::LabelLanguage& language : host::kLabelLanguages) {
    if (std::string(language.code) == "en") continue;
    SCOPED_TRACE(language.code);
    const std::string prefix = std::string("\n*") + language.code + ".";
    for (int16_t media : host::kMediaCodes) {
      const std::string line = prefix + "MediaType " + host::MediaTypeKeyword(media) + "/" +
                               host::MediaTypeLabel(media, language) + ": \"\"";
      EXPECT_NE(ppd.find(line), std::string::npos) << line;
    }
    for (const char* option : {"InkbandQuality/", "InkbandFourPlanes/"}) {
      const size_t at = ppd.find(prefix + "Translation " + option);
      ASSERT_NE(at, std::string::npos) << option;
      const std::string text = ppd.substr(at, ppd.find(':', at) - at);
      EXPECT_EQ(text.find("Print Quality Code"), std::string::npos) << text;
      EXPECT_EQ(text.find("Four Six-Level"), std::string::npos) << text;
    }
  }
}

#pragma GCC diagnostic pop

class PpdCheck : public TempDirTest {};

TEST_F(PpdCheck, CupstestppdPassesEveryPpd) {
  if (std::system("command -v cupstestppd >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "cupstestppd is not installed (cups-client)";
  }
  for (int model = 410; model <= 413; ++model) {
    const Outcome run = Run("cupstestppd -I filters '" + PpdOf(model) + "'");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("PASS"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace inkband::cups_driver::testing
