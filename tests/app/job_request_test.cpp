// IPP choices to the job decision's plain choices, and what the client is
// told when the decision refuses them.
#include "job_request.h"

#include <gtest/gtest.h>

#include <cstring>

#include "job_callbacks.h"
#include "print/job_settings.h"

namespace inkband::app {
namespace {

TEST(RequestOf, PapplsOptionsBecomeTheRequest) {
  struct Case {
    const char* name;
    pappl_color_mode_t colorMode;
    const char* mediaType;  // "" when the client named none
    ipp_quality_t quality;
    std::vector<std::pair<const char*, const char*>> vendor;
    bool monochrome, fourPlanes;
    const char* wantMedia;
    const char* wantCode;
  };
  const Case cases[] = {
      {"colour",
       PAPPL_COLOR_MODE_COLOR,
       "media-28",
       IPP_QUALITY_HIGH,
       {},
       false,
       false,
       "media-28",
       "auto"},
      {"auto colour",
       PAPPL_COLOR_MODE_AUTO,
       "",
       IPP_QUALITY_NORMAL,
       {},
       false,
       false,
       "stationery",
       "auto"},
      {"monochrome",
       PAPPL_COLOR_MODE_MONOCHROME,
       "stationery",
       IPP_QUALITY_DRAFT,
       {},
       true,
       false,
       "stationery",
       "auto"},
      {"bi-level",
       PAPPL_COLOR_MODE_BI_LEVEL,
       "media-7",
       IPP_QUALITY_NORMAL,
       {},
       true,
       false,
       "media-7",
       "auto"},
      {"vendor options",
       PAPPL_COLOR_MODE_COLOR,
       "stationery",
       IPP_QUALITY_NORMAL,
       {{"inkband-quality-code", "code-5"}, {"inkband-four-planes", "true"}},
       false,
       true,
       "stationery",
       "code-5"},
      {"four planes off",
       PAPPL_COLOR_MODE_COLOR,
       "stationery",
       IPP_QUALITY_NORMAL,
       {{"inkband-four-planes", "false"}},
       false,
       false,
       "stationery",
       "auto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pappl_pr_options_t options;
    std::memset(&options, 0, sizeof options);
    options.print_color_mode = c.colorMode;
    std::strncpy(options.media.type, c.mediaType, sizeof options.media.type - 1);
    options.print_quality = c.quality;
    options.printer_resolution[0] = 600;
    options.printer_resolution[1] = 300;
    for (const auto& [name, value] : c.vendor) {
      options.num_vendor = cupsAddOption(name, value, options.num_vendor, &options.vendor);
    }
    const JobRequest request = RequestOf(options, 411);
    cupsFreeOptions(options.num_vendor, options.vendor);
    EXPECT_EQ(request.modelCode, 411);
    EXPECT_EQ(request.mediaType, c.wantMedia);
    EXPECT_EQ(request.printQuality, static_cast<int>(c.quality));
    EXPECT_EQ(request.monochrome, c.monochrome);
    EXPECT_EQ(request.fourPlanes, c.fourPlanes);
    EXPECT_EQ(request.qualityCode, c.wantCode);
    EXPECT_EQ(request.xdpi, 600);
    EXPECT_EQ(request.ydpi, 300);
  }
}

TEST(ChoicesOf, IppNamesBecomeThePlainChoices) {
  struct Case {
    const char* mediaType;
    const char* qualityCode;
    int printQuality;
    bool monochrome, fourPlanes;
    int64_t media;
    std::optional<int64_t> code;  // nullopt: print-quality decides
  };
  const Case cases[] = {
      {"stationery", "auto", 4, false, false, 0, std::nullopt},
      {"media-28", "auto", 5, true, false, 28, std::nullopt},
      {"media-7", "code-15", 3, false, true, 7, 15},
      {"media-29", "code-0", 0, true, true, 29, 0},
      // Names that name no code reach the decision as -1, which it refuses.
      {"media-99", "code-7", 4, false, false, -1, -1},
      {"Stationery", "code-5x", 4, false, false, -1, -1},
  };
  for (const Case& c : cases) {
    JobRequest request;
    request.modelCode = 412;
    request.mediaType = c.mediaType;
    request.qualityCode = c.qualityCode;
    request.printQuality = c.printQuality;
    request.monochrome = c.monochrome;
    request.fourPlanes = c.fourPlanes;
    const host::UserChoices choices = ChoicesOf(request);
    SCOPED_TRACE(std::string(c.mediaType) + " " + c.qualityCode);
    EXPECT_EQ(choices.model, 412);
    EXPECT_EQ(choices.media, c.media);
    EXPECT_EQ(choices.qualityCode, c.code);
    EXPECT_EQ(choices.printQuality, c.printQuality);
    EXPECT_EQ(choices.grey, c.monochrome);
    EXPECT_EQ(choices.fourPlanes, c.fourPlanes);
    EXPECT_EQ(choices.bandResolution, kResolutionDpi);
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
  request.printQuality = 5;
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
  JobRequest quality;
  quality.printQuality = 7;
  const Case cases[] = {
      {media, "media-type 'media-99' is not supported; choose one of stationery, media-28,"},
      {code, "inkband-quality-code 'code-7' is not supported"},
      {resolution, "printer-resolution 300x300dpi is not supported"},
      {model, "model 414 is not one of 410 to 413"},
      {quality, "print-quality 7 is not supported; choose draft (3), normal (4) or high (5)"},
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
