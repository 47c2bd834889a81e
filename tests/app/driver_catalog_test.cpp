// What each driver advertises: only what the plane table and the printer
// can do.
#include "driver_catalog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "job_request.h"
#include "print/job_settings.h"
#include "print/print_choices.h"
#include "print/printable_area.h"

namespace inkband::app {
namespace {

TEST(DriverCatalog, OneDriverPerModelCode) {
  for (int model = 410; model <= 413; ++model) {
    const std::string name = "inkband_" + std::to_string(model);
    EXPECT_EQ(ModelOfDriver(name.c_str()), model);
  }
  EXPECT_EQ(ModelOfDriver("inkband_414"), std::nullopt);
  EXPECT_EQ(ModelOfDriver("pwg_common-300dpi"), std::nullopt);
  EXPECT_EQ(ModelOfDriver(nullptr), std::nullopt);
}

TEST(DriverCatalog, DriverDataListsTheTablesChoicesAndTheSheets) {
  pappl_pr_driver_data_t data;
  std::memset(&data, 0, sizeof data);
  ipp_t* attrs = nullptr;
  FillDriverData(412, data, attrs);
  ASSERT_NE(attrs, nullptr);

  ASSERT_EQ(data.num_type, static_cast<int>(std::size(host::kMediaCodes)));
  for (int i = 0; i < data.num_type; ++i) {
    EXPECT_EQ(host::MediaCodeForKeyword(data.type[i]), host::kMediaCodes[i]) << data.type[i];
  }
  ASSERT_EQ(data.num_resolution, 1);
  EXPECT_EQ(data.x_resolution[0], kResolutionDpi);
  EXPECT_EQ(data.y_resolution[0], kResolutionDpi);
  ASSERT_EQ(data.num_media, static_cast<int>(std::size(host::kSheetSizes)));
  for (int i = 0; i < data.num_media; ++i) {
    EXPECT_NE(host::FindSheetSize(data.media[i]), nullptr) << data.media[i];
  }
  EXPECT_EQ(data.left_right, host::kMarginHundredthsMm);
  EXPECT_EQ(data.bottom_top, host::kMarginHundredthsMm);
  EXPECT_EQ(data.media_default.left_margin, host::kMarginHundredthsMm);
  EXPECT_STREQ(data.media_default.type, "stationery");
  EXPECT_TRUE(data.color_supported & PAPPL_COLOR_MODE_MONOCHROME);
  EXPECT_TRUE(data.color_supported & PAPPL_COLOR_MODE_COLOR);
  // Callbacks PAPPL 1.3.1 calls without checking once their features are on.
  EXPECT_NE(data.printfile_cb, nullptr);
  EXPECT_NE(data.format, nullptr);
  EXPECT_NE(data.identify_cb, nullptr);
  EXPECT_NE(data.rwriteline_cb, nullptr);

  ASSERT_EQ(data.num_vendor, 2);
  ipp_attribute_t* codes =
      ippFindAttribute(attrs, "inkband-quality-code-supported", IPP_TAG_KEYWORD);
  ASSERT_NE(codes, nullptr);
  ASSERT_EQ(ippGetCount(codes), 6);
  EXPECT_STREQ(ippGetString(codes, 0, nullptr), "auto");
  EXPECT_STREQ(ippGetString(codes, 5, nullptr), "code-20");
  EXPECT_NE(ippFindAttribute(attrs, "inkband-four-planes-default", IPP_TAG_BOOLEAN), nullptr);
  ippDelete(attrs);
}

}  // namespace
}  // namespace inkband::app
