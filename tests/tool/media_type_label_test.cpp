// Media types labelled by what they print: the inks and levels of each
// quality code that has planes, read from the plane table's cells.
#include "print/media_type_label.h"

#include <gtest/gtest.h>

#include <string>

#include "print/job_choices.h"
#include "print/job_settings.h"

namespace inkband::host {
namespace {

TEST(MediaTypeLabel, SaysTheInksAndLevelsOfEachQualityCode) {
  // From the plane table: plain paper has six inks at code 0, four
  // six-level inks at 10 and four one-bit inks at 15 and 20, on every model;
  // media 28 has seven inks on 410/411 and six on 412/413; media 29's code
  // 15 has five-level planes, on 410/411 only.
  struct Case {
    int16_t media;
    const char* label;
  };
  for (const Case& c : {
           Case{0, "Plain paper, CMYKcm 6-level (Q0); CMYK 6-level (Q10); CMYK 2-level (Q15, Q20)"},
           Case{28, "Media 28, CMYKcmR or CMYKcm 6-level (Q0, Q10)"},
           Case{29, "Media 29, CMYKcmR or CMYKcm 6-level (Q0); CMYKcm 5-level (Q15)"},
           Case{18, "Media 18, CMYK 6-level (Q10)"},
           // Too long with every level said: the usual six levels go unsaid.
           Case{33, "Media 33, CMYKcmR or CMYKcm (Q0); CMYKcm (Q5, Q10); CMYKcm 5-level (Q15)"},
       }) {
    EXPECT_EQ(MediaTypeLabel(c.media), c.label);
  }
}

TEST(MediaTypeLabel, OtherLanguagesSayTheSameInTheirWords) {
  struct Case {
    const char* language;
    int16_t media;
    const char* label;
  };
  for (const Case& c : {
           Case{"de", 29, "Medium 29, CMYKcmR oder CMYKcm 6-stufig (Q0); CMYKcm 5-stufig (Q15)"},
           Case{"fr", 0, "Papier ordinaire, CMYKcm (Q0); CMYK (Q10); CMYK 2 niveaux (Q15, Q20)"},
           // Past 80 bytes even without the usual levels: the codes alone.
           Case{"ru", 33, "\u041d\u043e\u0441\u0438\u0442\u0435\u043b\u044c 33 (Q0; Q5, Q10; Q15)"},
       }) {
    SCOPED_TRACE(c.language);
    const LabelLanguage* language = nullptr;
    for (const LabelLanguage& l : kLabelLanguages) {
      if (std::string(l.code) == c.language) language = &l;
    }
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(MediaTypeLabel(c.media, *language), c.label);
  }
}

TEST(MediaTypeLabel, EveryLabelNamesExactlyTheCodesWithPlanesAndFitsAPpdChoice) {
  for (int16_t media : kMediaCodes) {
    for (const LabelLanguage& language : kLabelLanguages) {
      const std::string label = MediaTypeLabel(media, language);
      SCOPED_TRACE(label);
      EXPECT_LE(label.size(), 80u);
      EXPECT_EQ(label.find_first_of(":/"), std::string::npos);
      for (int16_t quality : kQualityCodes) {
        bool anyModel = false;
        for (int16_t model = kFirstModelCode; model <= kLastModelCode; ++model)
          anyModel = anyModel || HasPlanes(model, media, quality, false);
        const std::string code = "Q" + std::to_string(quality);
        // A code is followed by the next (", "), the next entry ("; ") or the end (")").
        bool named = false;
        for (const char* after : {",", ";", ")"}) {
          named = named || label.find(code + after) != std::string::npos;
        }
        EXPECT_EQ(named, anyModel) << code;
      }
    }
  }
}

}  // namespace
}  // namespace inkband::host
