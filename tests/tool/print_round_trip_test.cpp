// Printing through the pipeline and decoding the stream again gives back
// exactly the plane lines that the pipeline handed to the library, for every
// kind of plane the configuration table yields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/host_error.h"
#include "inspect/stream_inspector.h"
#include "support/pipeline_host.h"

namespace inkband::host::testing {
namespace {

// Plane descriptors of a layout as letters: S six-level, F five-level,
// N nine levels unpacked, H sixteen levels, B two levels.
std::string KindLetters(const JobLayout& layout) {
  std::string out;
  for (int p = 0; p < layout.planeCount; ++p) {
    const PlaneSpec& s = layout.planes[static_cast<size_t>(p)];
    out += s.kind == 2 ? 'S' : s.kind == 1 ? 'F' : s.levels == 9 ? 'N' : s.levels == 16 ? 'H' : 'B';
  }
  return out;
}

int PlanesWithInk(const PlaneRasters& r) {
  int inked = 0;
  for (int p = 0; p < r.planeCount; ++p) {
    bool any = false;
    for (int y = 0; y < r.lines && !any; ++y) {
      const uint8_t* line = r.Line(p, y);
      any = std::any_of(line, line + r.lineBytes, [](uint8_t b) { return b != 0; });
    }
    inked += any ? 1 : 0;
  }
  return inked;
}

struct RoundTripCase {
  JobCase job;
  const char* kinds;  // the layout the settings must give
  int bandHeight;
  int colourPlanesInked;  // planes with ink on the colour page
  int rByte = 0;          // the page header's ESC ( r byte, -1 for none
};

const RoundTripCase kCases[] = {
    {{"plain paper, six-level and nine-level", 410, 0, 0}, "SSSNSS", 16, 6},
    {{"five-level dots", 410, 29, 15}, "FFFFFF", 16, 6},
    {{"seven planes with sixteen levels, seventh filled", 410, 26, 0, false, 0, 600, false, true},
     "SSSSHHS",
     16,
     7},
    {{"seven planes, seventh left empty", 411, 28, 0}, "SSSSSSS", 16, 6},
    {{"two levels at one bit per pixel", 410, 7, 15}, "BBBB", 16, 4},
    {{"grey: one two-level plane", 410, 7, 15, true}, "B", 16, 1},
    {{"four-plane override", 410, 0, 0, false, 0, 600, true}, "SSSS", 16, 4},
    {{"model class 1, sixteen levels", 412, 26, 0}, "SSSSHH", 16, 6},
    {{"form-feed mode, eight-line bands", 410, 0, 0, false, 1}, "SSSNSS", 8, 6},
    {{"band resolution 300", 413, 16, 5, false, 0, 300}, "SSSSSS", 8, 6},
    {{"grey mode on colour planes: K alone", 410, 0, 10, true}, "SSSS", 16, 1},
    {{"no ESC ( r, form feeds", 410, 0, 0, false, 1, 600, false, false, 10}, "SSSNSS", 8, 6, -1},
    {{"ESC ( r 03", 412, 33, 10, false, 0, 600, false, false, 2}, "SSSSSS", 16, 6, 3},
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, InspectorDecodesExactlyThePlanesFedToTheLibrary) {
  const RoundTripCase& c = GetParam();
  const std::vector<RasterImage> pages = {GreyRamp(67, 45), ColourField(53, 40),
                                          Solid(31, 20, PixelFormat::kGrey, {255}),
                                          EdgeDots(61, 37)};
  const PrintedJob job = PrintImages(SettingsOf(c.job), pages, c.job.fillSeventh);
  ASSERT_EQ(KindLetters(job.layout), c.kinds);
  EXPECT_EQ(job.layout.bandHeight, c.bandHeight);
  EXPECT_EQ(PlanesWithInk(job.fed[1]), c.colourPlanesInked);

  const StreamReport report = InspectStream(job.stream.data(), job.stream.size(), job.layout, true);
  ASSERT_FALSE(report.fault) << "byte " << report.fault->offset << ": " << report.fault->problem;
  ASSERT_EQ(report.pages.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const PageReport& page = report.pages[i];
    EXPECT_EQ(page.bandHeight, c.bandHeight);
    EXPECT_EQ(page.rCommand, c.rByte);
    EXPECT_EQ(FirstDifference(job.fed[i], page.rasters), "");
    // A band is written for every band of lines that holds ink, no other.
    int inkedBands = 0;
    for (int b = 0; b * c.bandHeight < pages[i].height; ++b) {
      bool ink = false;
      for (int y = b * c.bandHeight; y < std::min(pages[i].height, (b + 1) * c.bandHeight); ++y) {
        for (int p = 0; p < job.fed[i].planeCount; ++p) {
          const uint8_t* line = job.fed[i].Line(p, y);
          ink = ink || std::any_of(line, line + job.fed[i].lineBytes, [](uint8_t v) { return v; });
        }
      }
      inkedBands += ink ? 1 : 0;
    }
    EXPECT_EQ(page.bandsWritten, inkedBands);
  }
  // The blank page has neither bands nor a colour list.
  EXPECT_EQ(report.pages[2].inks, "");
  EXPECT_EQ(report.pages[1].inks, job.layout.Inks());
}

INSTANTIATE_TEST_SUITE_P(EveryPlaneKind, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RoundTripCase>& param) {
                           return CaseName(param.param.job);
                         });

// The same image twice gives the same stream: nothing in the pipeline
// depends on anything but its input.
TEST(RoundTripDeterminism, SameInputSameStream) {
  const JobSettings settings = SettingsOf({"default", 410, 0, 0});
  const PrintedJob a = PrintImages(settings, {ColourField(40, 33)});
  const PrintedJob b = PrintImages(settings, {ColourField(40, 33)});
  EXPECT_EQ(a.stream, b.stream);
  EXPECT_FALSE(a.stream.empty());
}

}  // namespace
}  // namespace inkband::host::testing

namespace inkband::host::testing {
namespace {

// Noise on the widest line a job takes, in every plane of the densest job:
// every encoded line must still fit the library's line slot and band command,
// so that the stream carries every dot.
TEST(RoundTripWidest, NoiseAtTheLineLimitSurvivesWhole) {
  const JobCase job{"seven planes", 410, 26, 0, false, 0, 600, false, true};
  const JobLayout layout = DescribeJob(SettingsOf(job));
  RasterImage noise(MaxLinePixels(layout.bitsPerPixel), 16, PixelFormat::kRgb);
  uint32_t state = 12345;
  for (uint8_t& v : noise.pixels) {
    state = state * 1103515245u + 12345u;
    v = static_cast<uint8_t>(1 + (state >> 16) % 254);
  }
  const PrintedJob printed = PrintImages(SettingsOf(job), {noise}, true);
  const StreamReport report =
      InspectStream(printed.stream.data(), printed.stream.size(), printed.layout, true);
  ASSERT_FALSE(report.fault) << report.fault->problem;
  ASSERT_EQ(report.pages.size(), 1u);
  EXPECT_EQ(FirstDifference(printed.fed[0], report.pages[0].rasters), "");
  EXPECT_EQ(PlanesWithInk(printed.fed[0]), 7);

  VectorSink sink;
  PrintJob wider(SettingsOf(job), sink);
  EXPECT_THROW(wider.BeginPage(MaxLinePixels(layout.bitsPerPixel) + 1, PixelFormat::kRgb),
               HostError);
}

}  // namespace
}  // namespace inkband::host::testing
