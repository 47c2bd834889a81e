// The preview of a printed chart looks like the chart: decoded from the
// stream, the inks simulated on paper and shrunk, it matches the chart shrunk
// the same way within what halftoning leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "image/test_chart.h"
#include "inspect/ink_preview.h"
#include "inspect/preview_renderer.h"
#include "inspect/stream_inspector.h"
#include "support/pipeline_host.h"

namespace inkband::host::testing {
namespace {

struct Difference {
  double mean;       // over every channel of every pixel
  double worstArea;  // the largest mean over areas of 6 x 6 pixels
};

Difference Compare(const RasterImage& a, const RasterImage& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
  double total = 0, worst = 0;
  constexpr int kArea = 6;
  for (int ay = 0; ay + kArea <= h; ay += kArea) {
    for (int ax = 0; ax + kArea <= w; ax += kArea) {
      double area = 0;
      for (int y = ay; y < ay + kArea; ++y) {
        for (int x = ax; x < ax + kArea; ++x) {
          for (int c = 0; c < 3; ++c) area += std::abs(a.Row(y)[3 * x + c] - b.Row(y)[3 * x + c]);
        }
      }
      total += area;
      worst = std::max(worst, area / (kArea * kArea * 3));
    }
  }
  return {total / ((w / kArea) * (h / kArea) * kArea * kArea * 3.0), worst};
}

struct PreviewCase {
  JobCase job;
  double mean, worstArea;
};

class Preview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(Preview, LooksLikeTheChart) {
  const PreviewCase& c = GetParam();
  const RasterImage chart = DrawTestChart(480, 360);
  const PrintedJob job = PrintImages(SettingsOf(c.job), {chart}, c.job.fillSeventh);
  const StreamReport report = InspectStream(job.stream.data(), job.stream.size(), job.layout, true);
  ASSERT_FALSE(report.fault) << report.fault->problem;
  ASSERT_EQ(report.pages.size(), 1u);
  const RasterImage preview =
      RenderInks(report.pages[0].rasters, job.layout, 4, chart.width, chart.height);
  const Difference d = Compare(preview, ShrinkBy(chart, 4));
  EXPECT_LT(d.mean, c.mean);
  EXPECT_LT(d.worstArea, c.worstArea);
}

const PreviewCase kPreviewCases[] = {
    {{"default six planes", 410, 0, 0}, 1.5, 12},
    {{"seven planes with red", 410, 26, 0, false, 0, 600, false, true}, 1.5, 12},
    {{"six five-level planes", 410, 29, 15}, 1.5, 12},
    {{"four one-bit planes", 410, 7, 15}, 2.5, 14},
};

INSTANTIATE_TEST_SUITE_P(Layouts, Preview, ::testing::ValuesIn(kPreviewCases),
                         [](const ::testing::TestParamInfo<PreviewCase>& param) {
                           return CaseName(param.param.job);
                         });

// A wrong preview must fail the comparison: the planes of one ink left out.
TEST(PreviewComparison, NoticesAMissingInk) {
  const RasterImage chart = DrawTestChart(480, 360);
  const PrintedJob job = PrintImages(SettingsOf({"default", 410, 0, 0}), {chart});
  const StreamReport report = InspectStream(job.stream.data(), job.stream.size(), job.layout, true);
  ASSERT_FALSE(report.fault);
  PlaneRasters withoutMagenta = report.pages[0].rasters;
  std::fill(
      withoutMagenta.Line(1, 0),
      withoutMagenta.Line(1, 0) + size_t(withoutMagenta.lines) * size_t(withoutMagenta.lineBytes),
      0);
  const Difference d = Compare(RenderInks(withoutMagenta, job.layout, 4, chart.width, chart.height),
                               ShrinkBy(chart, 4));
  EXPECT_GT(d.worstArea, 12);
}

// Drawn band by band at its final scale, a page's preview is exactly the
// full-scale picture shrunk afterwards, for shrink factors that divide
// neither the page nor the band, with blank bands and a ragged right edge.
TEST(PreviewRenderer, DrawsAtItsFinalScaleWhatShrinkingTheWholePageGives) {
  const RasterImage chart = DrawTestChart(203, 150);
  const PrintedJob job = PrintImages(SettingsOf({"default", 410, 0, 0}), {chart});
  const StreamReport report = InspectStream(job.stream.data(), job.stream.size(), job.layout, true);
  ASSERT_FALSE(report.fault);
  const PlaneRasters& planes = report.pages[0].rasters;
  const int width = planes.Pixels() + 5, height = planes.lines + 37;  // paper beyond the ink
  const RasterImage whole = RenderInks(planes, job.layout, 1, width, height);
  for (const int bandRows : {8, 16}) {
    for (const int shrink : {1, 2, 3, 7, 16, 64}) {
      SCOPED_TRACE("band rows " + std::to_string(bandRows) + ", shrink " + std::to_string(shrink));
      const RasterImage want = ShrinkBy(whole, shrink);
      std::vector<uint8_t> got;
      PreviewRenderer renderer(
          job.layout, width, height, shrink, bandRows,
          [&](const uint8_t* row) { got.insert(got.end(), row, row + want.RowBytes()); });
      ASSERT_EQ(renderer.OutWidth(), want.width);
      ASSERT_EQ(renderer.OutHeight(), want.height);
      // Only the lines with ink, as the inspector hands them on.
      for (int y = 0; y < planes.lines; ++y) {
        for (int p = 0; p < planes.planeCount; ++p) {
          const uint8_t* line = planes.Line(p, y);
          size_t bytes = static_cast<size_t>(planes.lineBytes);
          while (bytes > 0 && line[bytes - 1] == 0) --bytes;
          if (bytes > 0) renderer.Line(p, y, line, bytes);
        }
      }
      renderer.Finish();
      EXPECT_TRUE(got == want.pixels);
    }
  }
}

}  // namespace
}  // namespace inkband::host::testing
