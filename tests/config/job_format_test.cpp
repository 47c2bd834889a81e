// The job format from the settings that matter: planes, kinds, levels, inks,
// bits per pixel, band height and resolution, and the faults that refuse a
// job, for the cells and rules the printers' tables give.
#include "config/job_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

namespace inkband {
namespace {

struct FormatCase {
  const char* name;
  JobFormatInput input;  // model, media, grey, quality, band resolution, mode, four planes
  JobFormatFault fault;
  const char* inks;    // the planes' ink letters
  const char* kinds;   // PlaneKind of slots 0 to 8, one digit each
  const char* levels;  // levels of each plane, hex digit ('g' for 16)
  int bitsPerPixel;
  int pixelShift;
  int bandHeight;
  int dpi;
};

const FormatCase kCases[] = {
    {"PlainMediaQualityZero",
     {410, 0, 0, 0, 600, 0, 0},
     JobFormatFault::kNone,
     "CMYKcm",
     "222022000",
     "666966",
     4,
     1,
     16,
     600},
    {"FourPlaneOverride",
     {410, 0, 0, 0, 600, 0, 1},
     JobFormatFault::kNone,
     "CMYK",
     "222222222",
     "6666",
     4,
     1,
     16,
     600},
    {"UnlistedMediaIsPlainMedia",
     {411, 99, 0, 0, 600, 0, 1},
     JobFormatFault::kNone,
     "CMYK",
     "222222222",
     "6666",
     4,
     1,
     16,
     600},
    {"OverrideNeedsPlainMedia",
     {410, 28, 0, 0, 600, 0, 1},
     JobFormatFault::kNone,
     "CMYKcmR",
     "222222200",
     "6666666",
     4,
     1,
     16,
     600},
    {"OverrideNeedsQualityZero",
     {410, 0, 0, 10, 600, 0, 1},
     JobFormatFault::kNone,
     "CMYK",
     "222200000",
     "6666",
     4,
     1,
     16,
     600},
    {"ModelClassOneHasNoSeventhPlane",
     {412, 28, 0, 0, 600, 0, 0},
     JobFormatFault::kNone,
     "CMYKcm",
     "222222000",
     "666666",
     4,
     1,
     16,
     600},
    {"SixteenLevelPlanes",
     {410, 26, 0, 0, 600, 0, 0},
     JobFormatFault::kNone,
     "CMYKcmR",
     "222200200",
     "6666gg6",
     4,
     1,
     16,
     600},
    {"FiveLevelPlanes",
     {410, 29, 0, 15, 600, 0, 0},
     JobFormatFault::kNone,
     "CMYKcm",
     "111111000",
     "555555",
     4,
     1,
     16,
     600},
    {"OneBitColour",
     {410, 7, 0, 15, 600, 0, 0},
     JobFormatFault::kNone,
     "CMYK",
     "000000000",
     "2222",
     1,
     3,
     16,
     600},
    {"OneBitGrey",
     {410, 7, 1, 77, 300, 0, 0},
     JobFormatFault::kNone,
     "K",
     "000000000",
     "2",
     1,
     3,
     8,
     300},
    {"FormFeedModeHasEightLineBands",
     {413, 16, 0, 5, 600, 1, 0},
     JobFormatFault::kNone,
     "CMYKcm",
     "222222000",
     "666666",
     4,
     1,
     8,
     600},
    {"EmptyCell",
     {413, 29, 0, 10, 600, 0, 0},
     JobFormatFault::kNoPlanes,
     "",
     "000000000",
     "",
     0,
     0,
     16,
     600},
    {"ModelBelowRange",
     {409, 0, 0, 0, 300, 0, 0},
     JobFormatFault::kModelCode,
     "",
     "000000000",
     "",
     0,
     0,
     8,
     300},
    {"ModelAboveRange",
     {414, 0, 0, 0, 600, 0, 0},
     JobFormatFault::kModelCode,
     "",
     "000000000",
     "",
     0,
     0,
     16,
     600},
};

class JobFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(JobFormatTest, GivesTheFormatOfTheTables) {
  const FormatCase& c = GetParam();
  const JobFormat format = FormatJob(c.input);
  EXPECT_EQ(format.fault, c.fault);
  EXPECT_EQ(format.bandHeight, c.bandHeight);
  EXPECT_EQ(format.dpi, c.dpi);
  EXPECT_EQ(format.sequenceMode, c.input.sequenceMode);
  if (c.fault != JobFormatFault::kNone) return;
  std::string inks, kinds, levels;
  for (int slot = 0; slot < kPlaneSlots; ++slot) {
    const PlaneFormat& plane = format.planes[slot];
    kinds += static_cast<char>('0' + plane.kind);
    if (slot < format.planeCount) {
      inks += plane.ink;
      levels += plane.levels == 16 ? 'g' : static_cast<char>('0' + plane.levels);
    } else {
      EXPECT_EQ(plane.ink, 0) << "slot " << slot;
      EXPECT_EQ(plane.levels, 0) << "slot " << slot;
    }
  }
  EXPECT_EQ(inks, c.inks);
  EXPECT_EQ(kinds, c.kinds);
  EXPECT_EQ(levels, c.levels);
  EXPECT_EQ(format.planeCount, static_cast<int>(inks.size()));
  EXPECT_EQ(format.bitsPerPixel, c.bitsPerPixel);
  EXPECT_EQ(format.pixelShift, c.pixelShift);
}

INSTANTIATE_TEST_SUITE_P(Cells, JobFormatTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FormatCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(JobFormatRules, ColourListsAndCodeLists) {
  EXPECT_EQ(ColourList(1), "K");
  EXPECT_EQ(ColourList(4), "CMYK");
  EXPECT_EQ(ColourList(6), "CMYKcm");
  EXPECT_EQ(ColourList(7), "CMYKcmR");
  for (int count : {0, 2, 3, 5, 8}) EXPECT_EQ(ColourList(count), "K") << count;
  // Each listed code selects its own index; the lists are in index order.
  for (int16_t index = 0; index < static_cast<int16_t>(std::size(kMediaCodes)); ++index) {
    EXPECT_EQ(ConfigMediaIndex(kMediaCodes[index]), index);
  }
  for (int16_t index = 0; index < static_cast<int16_t>(std::size(kQualityCodes)); ++index) {
    EXPECT_EQ(ConfigQualityIndex(kQualityCodes[index]), index);
  }
  EXPECT_FALSE(IsModelCode(409));
  EXPECT_TRUE(IsModelCode(410));
  EXPECT_TRUE(IsModelCode(413));
  EXPECT_FALSE(IsModelCode(414));
  EXPECT_FALSE(IsModelCode(410 + 65536));  // the whole slot, not its low half
}

}  // namespace
}  // namespace inkband
