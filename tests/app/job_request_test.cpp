// IPP choices to job settings: what is accepted, what is refused and what
// the client is told.
#include "job_request.h"

#include <gtest/gtest.h>

#include "print/job_settings.h"

namespace inkband::app {
namespace {

using host::QualityLevel;

TEST(DecideJob, StandardChoicesBecomeTheSettingsFields) {
  struct Case {
    int model;
    const char* mediaType;
    QualityLevel quality;
    bool monochrome;
    int16_t media, qualityCode, grey;
    int planes;
  };
  const Case cases[] = {
      {410, "stationery", QualityLevel::kNormal, false, 0, 10, 0, 4},
      {411, "media-28", QualityLevel::kHigh, false, 28, 0, 0, 7},
      {412, "media-29", QualityLevel::kHigh, false, 29, 0, 0, 6},
      {413, "media-7", QualityLevel::kDraft, true, 7, 15, 1, 1},
      {410, "media-7", QualityLevel::kDraft, false, 7, 15, 0, 4},
      // Model class 1 has media 29 at quality code 0 only: normal falls back.
      {413, "media-29", QualityLevel::kNormal, false, 29, 0, 0, 6},
  };
  for (const Case& c : cases) {
    JobRequest request;
    request.modelCode = c.model;
    request.mediaType = c.mediaType;
    request.quality = c.quality;
    request.monochrome = c.monochrome;
    const JobDecision d = DecideJob(request);
    ASSERT_TRUE(d.accepted) << c.model << " " << c.mediaType << ": " << d.message;
    EXPECT_EQ(d.settings.modelCode, c.model);
    EXPECT_EQ(d.settings.Field(host::kFieldMediaCode), c.media);
    EXPECT_EQ(d.settings.Field(host::kFieldQualityCode), c.qualityCode);
    EXPECT_EQ(d.settings.Field(host::kFieldGreyMode), c.grey);
    EXPECT_EQ(d.settings.Field(host::kFieldSequenceMode), 0);
    EXPECT_EQ(d.settings.Field(host::kFieldBandResolution), 600);
    EXPECT_EQ(host::DescribeJob(d.settings).planeCount, c.planes) << c.model << " " << c.mediaType;
  }
}

TEST(DecideJob, VendorQualityCodeAndFourPlanesOverride) {
  JobRequest request;
  request.modelCode = 413;
  request.mediaType = "media-16";
  request.qualityCode = "code-5";
  JobDecision d = DecideJob(request);
  ASSERT_TRUE(d.accepted) << d.message;
  EXPECT_EQ(d.settings.Field(host::kFieldQualityCode), 5);

  request = JobRequest{};
  request.quality = QualityLevel::kHigh;
  request.fourPlanes = true;
  d = DecideJob(request);
  ASSERT_TRUE(d.accepted) << d.message;
  EXPECT_EQ(d.settings.Field(host::kFieldFourPlaneOverride), 1);
  EXPECT_EQ(host::DescribeJob(d.settings).planeCount, 4);
}

TEST(DecideJob, AnEmptyCellIsRefusedNamingWhatWorks) {
  JobRequest request;
  request.modelCode = 413;
  request.mediaType = "media-29";  // model class 1 prints media 29 at quality 0 only
  request.qualityCode = "code-10";
  JobDecision d = DecideJob(request);
  ASSERT_FALSE(d.accepted);
  EXPECT_EQ(d.message,
            "model 413 cannot print media-type media-29 with inkband-quality-code code-10 in "
            "color; codes that work: code-0 (or leave it at auto: print-quality then picks one)");
  request.modelCode = 410;  // model class 0 has media 29 at codes 0 and 15
  request.monochrome = true;
  d = DecideJob(request);
  ASSERT_FALSE(d.accepted);
  EXPECT_NE(d.message.find("in monochrome; codes that work: code-0, code-15"), std::string::npos)
      << d.message;
}

TEST(DecideJob, UnknownNamesAndResolutionsAreRefused) {
  struct Case {
    JobRequest request;
    const char* start;
  };
  JobRequest media;
  media.mediaType = "media-99";
  JobRequest code;
  code.qualityCode = "code-7";
  JobRequest resolution;
  resolution.xdpi = resolution.ydpi = 300;
  JobRequest model;
  model.modelCode = 414;
  const Case cases[] = {
      {media, "media-type 'media-99' is not supported; choose one of stationery, media-28,"},
      {code, "inkband-quality-code 'code-7' is not supported"},
      {resolution, "printer-resolution 300x300dpi is not supported"},
      {model, "model 414 is not one of 410 to 413"},
  };
  for (const Case& c : cases) {
    const JobDecision d = DecideJob(c.request);
    EXPECT_FALSE(d.accepted);
    EXPECT_EQ(d.message.rfind(c.start, 0), 0u) << d.message;
  }
}

TEST(QualityCodeKeywords, AutoThenEveryListedCode) {
  const std::vector<std::string> want = {"auto",    "code-0",  "code-5",
                                         "code-10", "code-15", "code-20"};
  EXPECT_EQ(QualityCodeKeywords(), want);
  EXPECT_EQ(QualityCodeOfKeyword("code-15"), 15);
  EXPECT_EQ(QualityCodeOfKeyword("auto"), std::nullopt);
  EXPECT_EQ(QualityCodeOfKeyword("code-3"), std::nullopt);
}

}  // namespace
}  // namespace inkband::app
