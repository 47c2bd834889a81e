// From dialog choices to a job: print-quality levels onto quality codes that
// have planes on every media, and the settings record of the choices.
#include "print/job_choices.h"

#include <gtest/gtest.h>

namespace inkband::host {
namespace {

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

TEST(JobChoices, LevelsKeepTheirOwnCodeWhereItHasPlanesAndFallBackToTheNearest) {
  struct Case {
    int16_t model, media;
    QualityLevel level;
    int16_t code;
  } cases[] = {
      {410, 0, QualityLevel::kHigh, 0},     {410, 0, QualityLevel::kNormal, 10},
      {410, 0, QualityLevel::kDraft, 15},   {410, 28, QualityLevel::kDraft, 10},
      {410, 26, QualityLevel::kNormal, 5},  {412, 29, QualityLevel::kDraft, 0},
      {410, 29, QualityLevel::kNormal, 15}, {411, 18, QualityLevel::kHigh, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QualityCodeOnMedia(c.level, c.model, c.media, false), c.code)
        << "model " << c.model << " media " << c.media << " " << QualityLevelName(c.level);
  }
  EXPECT_FALSE(HasPlanes(413, 29, 10, false));
  EXPECT_TRUE(HasPlanes(413, 29, 0, true));
}

TEST(JobChoices, SettingsCarryTheChoicesTheLibraryReads) {
  JobChoices choices;
  choices.model = 412;
  choices.media = 29;
  choices.quality = 0;
  choices.grey = true;
  choices.bandResolution = 300;
  const JobSettings settings = SettingsFor(choices);
  EXPECT_EQ(settings.modelCode, 412);
  EXPECT_EQ(settings.Field(kFieldMediaCode), 29);
  EXPECT_EQ(settings.Field(kFieldGreyMode), 1);
  EXPECT_EQ(settings.Field(kFieldBandResolution), 300);
  const JobLayout layout = DescribeJob(settings);
  EXPECT_EQ(layout.planeCount, 6);
  EXPECT_EQ(layout.bandHeight, 8);
}

}  // namespace
}  // namespace inkband::host
