// The one job decision both drivers hand their parsed choices to: which
// choices print, with which quality code and planes, and which are refused
// for what.
#include "print/job_choices.h"

#include <gtest/gtest.h>

namespace inkband::host {
namespace {

constexpr int kDraft = 3, kNormal = 4, kHigh = 5;

TEST(JobChoices, EveryLevelGivesACodeWithPlanesOnEveryMedia) {
  for (int model = kFirstModelCode; model <= kLastModelCode; ++model) {
    for (int16_t media : kMediaCodes) {
      for (bool grey : {false, true}) {
        for (QualityLevel l : {QualityLevel::kDraft, QualityLevel::kNormal, QualityLevel::kHigh}) {
          const int16_t code = QualityCodeOnMedia(l, static_cast<int16_t>(model), media, grey);
          EXPECT_TRUE(HasPlanes(static_cast<int16_t>(model), media, code, grey))
              << "model " << model << " media " << media << " " << QualityLevelName(l);
        }
      }
    }
  }
}

struct DecisionCase {
  const char* name;
  UserChoices choices;
  ChoiceFault fault;
  int16_t quality;             // the code printed with, or refused at; -1 for none
  int planes;                  // the job's planes when accepted
  std::vector<int16_t> codes;  // the working codes of a refused code
};

UserChoices Choose(int model, int64_t media, int printQuality, bool grey = false) {
  UserChoices c;
  c.model = model;
  c.media = media;
  c.printQuality = printQuality;
  c.grey = grey;
  return c;
}

UserChoices ByCode(int model, int64_t media, int64_t code, bool grey = false) {
  UserChoices c = Choose(model, media, kPrintQualityNotGiven, grey);
  c.qualityCode = code;
  return c;
}

TEST(JobChoices, ChoicesBecomeAQualityCodeAndPlanesOrAFault) {
  UserChoices four = Choose(410, 0, kHigh);
  four.fourPlanes = true;
  UserChoices bands = Choose(412, 29, kHigh, true);
  bands.bandResolution = 300;
  const DecisionCase cases[] = {
      // Each level keeps its own code where the media has it...
      {"high on plain paper", Choose(410, 0, kHigh), ChoiceFault::kNone, 0, 6, {}},
      {"normal on plain paper", Choose(410, 0, kNormal), ChoiceFault::kNone, 10, 4, {}},
      {"not given prints as normal",
       Choose(410, 0, kPrintQualityNotGiven),
       ChoiceFault::kNone,
       10,
       4,
       {}},
      {"draft on plain paper", Choose(410, 0, kDraft), ChoiceFault::kNone, 15, 4, {}},
      {"draft in grey", Choose(413, 7, kDraft, true), ChoiceFault::kNone, 15, 1, {}},
      {"high on media 28", Choose(411, 28, kHigh), ChoiceFault::kNone, 0, 7, {}},
      // ...and falls back to the nearest quality where it has not.
      {"draft on media 28", Choose(410, 28, kDraft), ChoiceFault::kNone, 10, 7, {}},
      {"draft on media 16", Choose(413, 16, kDraft), ChoiceFault::kNone, 10, 6, {}},
      {"draft on media 29, class 1", Choose(412, 29, kDraft), ChoiceFault::kNone, 0, 6, {}},
      {"normal on media 26", Choose(410, 26, kNormal), ChoiceFault::kNone, 5, 7, {}},
      {"normal on media 29, class 0", Choose(410, 29, kNormal), ChoiceFault::kNone, 15, 6, {}},
      {"normal on media 29, class 1", Choose(413, 29, kNormal), ChoiceFault::kNone, 0, 6, {}},
      {"high on media 18", Choose(411, 18, kHigh), ChoiceFault::kNone, 10, 4, {}},
      {"four-plane override", four, ChoiceFault::kNone, 0, 4, {}},
      {"300 dpi, grey", bands, ChoiceFault::kNone, 0, 6, {}},
      // A code chosen by name prints as it is or is refused: no fallback.
      {"code 5 on media 16", ByCode(413, 16, 5), ChoiceFault::kNone, 5, 6, {}},
      {"code 10 without planes", ByCode(413, 29, 10), ChoiceFault::kNoPlanesForCode, 10, 0, {0}},
      {"code 10 without planes, grey",
       ByCode(410, 29, 10, true),
       ChoiceFault::kNoPlanesForCode,
       10,
       0,
       {0, 15}},
      {"code 15 on media 28", ByCode(410, 28, 15), ChoiceFault::kNoPlanesForCode, 15, 0, {0, 10}},
      // Values outside the lists, also those that a cut to 16 bits would
      // turn into listed ones.
      {"model 409", Choose(409, 0, kNormal), ChoiceFault::kModel, -1, 0, {}},
      {"model 414", Choose(414, 0, kNormal), ChoiceFault::kModel, -1, 0, {}},
      {"media 99", Choose(410, 99, kNormal), ChoiceFault::kMedia, -1, 0, {}},
      {"media -1", Choose(410, -1, kNormal), ChoiceFault::kMedia, -1, 0, {}},
      {"media 65536 + 28", Choose(410, 65564, kNormal), ChoiceFault::kMedia, -1, 0, {}},
      {"code 3", ByCode(410, 0, 3), ChoiceFault::kQualityCode, -1, 0, {}},
      {"code -1", ByCode(410, 0, -1), ChoiceFault::kQualityCode, -1, 0, {}},
      {"code 65536 + 10", ByCode(410, 0, 65546), ChoiceFault::kQualityCode, -1, 0, {}},
      {"print quality 7", Choose(410, 0, 7), ChoiceFault::kPrintQuality, -1, 0, {}},
      {"print quality 2", Choose(410, 0, 2), ChoiceFault::kPrintQuality, -1, 0, {}},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ChoiceDecision d = DecideChoices(c.choices);
    ASSERT_EQ(d.fault, c.fault);
    EXPECT_EQ(d.quality, c.quality);
    EXPECT_EQ(d.workingCodes, c.codes);
    if (c.fault != ChoiceFault::kNone) continue;
    // The record carries exactly the choices the library reads.
    EXPECT_EQ(d.settings.modelCode, c.choices.model);
    EXPECT_EQ(d.settings.Field(kFieldMediaCode), c.choices.media);
    EXPECT_EQ(d.settings.Field(kFieldQualityCode), c.quality);
    EXPECT_EQ(d.settings.Field(kFieldGreyMode), c.choices.grey ? 1 : 0);
    EXPECT_EQ(d.settings.Field(kFieldFourPlaneOverride), c.choices.fourPlanes ? 1 : 0);
    EXPECT_EQ(d.settings.Field(kFieldBandResolution), c.choices.bandResolution);
    EXPECT_EQ(d.settings.Field(kFieldSequenceMode), 0);
    const JobLayout layout = DescribeJob(d.settings);
    EXPECT_EQ(layout.planeCount, c.planes);
    EXPECT_EQ(layout.bandHeight, c.choices.bandResolution == 300 ? 8 : 16);
  }
}

}  // namespace
}  // namespace inkband::host
