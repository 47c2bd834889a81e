// A printer-application job over the library: cropping the client's whole
// sheet, copies, write failures.
#include "raster_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "image_filter.h"
#include "inspect/stream_inspector.h"
#include "job_callbacks.h"
#include "job_request.h"
#include "page_ranges.h"
#include "pdf_filter.h"
#include "print/print_pipeline.h"
#include "print/printable_area.h"

namespace inkband::app {
namespace {

host::JobSettings Settings() {
  const JobDecision d = DecideJob(JobRequest{});
  EXPECT_TRUE(d.accepted);
  return d.settings;
}

// A 4x6-inch sheet at 600 dpi, RGB, with a dark square inside the
// printable area and ink in the margins too (which must not print).
struct Sheet {
  SheetRaster shape{2400, 3600, 600, 600, SheetColors::kRgb};
  std::vector<uint8_t> row(int y) const {
    std::vector<uint8_t> out(static_cast<size_t>(shape.width) * 3, 255);
    for (int x = 0; x < shape.width; ++x) {
      const bool margin = x < 150 || x >= shape.width - 150 || y < 150 || y >= shape.height - 150;
      const bool square = x >= 400 && x < 800 && y >= 400 && y < 800;
      if (margin || square) out[static_cast<size_t>(x) * 3] = 0;
    }
    return out;
  }
};

// A device that keeps every byte written to it.
DeviceWrite Collect(std::vector<uint8_t>& out) {
  return [&out](const uint8_t* data, size_t size) {
    out.insert(out.end(), data, data + size);
    return true;
  };
}

std::vector<uint8_t> PrintSheet(int copies, int pages) {
  std::vector<uint8_t> out;
  RasterJob job(Settings(), Collect(out), copies > 1);
  const Sheet sheet;
  for (int page = 0; page < pages; ++page) {
    EXPECT_TRUE(job.StartPage(sheet.shape));
    for (int y = 0; y < sheet.shape.height; ++y) job.Row(y, sheet.row(y).data());
    EXPECT_TRUE(job.EndPage());
  }
  EXPECT_TRUE(job.Finish(copies));
  return out;
}

TEST(RasterJob, CropsTheSheetToThePrintableAreaAndCopiesEqualPrintedPages) {
  const std::vector<uint8_t> once = PrintSheet(1, 1);
  const host::JobLayout layout = host::DescribeJob(Settings());
  const host::StreamReport report = host::InspectStream(once.data(), once.size(), layout, true);
  ASSERT_FALSE(report.fault.has_value()) << report.fault->problem;
  ASSERT_EQ(report.pages.size(), 1u);
  // The margins' ink is cropped away: the page starts at sheet pixel
  // (150, 150), so the square lies at 250..649 both ways and nothing else
  // carries ink.
  const host::PlaneRasters& r = report.pages[0].rasters;
  ASSERT_GE(r.lines, 650);
  ASSERT_GE(r.Pixels(), 650);
  auto inked = [&](int x, int line) {
    for (int p = 0; p < r.planeCount; ++p) {
      if (r.Pixel(p, line, x) != 0) return true;
    }
    return false;
  };
  EXPECT_FALSE(inked(0, 0));
  EXPECT_FALSE(inked(249, 300));
  EXPECT_FALSE(inked(300, 249));
  EXPECT_TRUE(inked(250, 250));
  EXPECT_TRUE(inked(649, 649));
  EXPECT_FALSE(inked(300, r.lines - 1 > 649 ? 650 : 0));

  // Two copies replayed from the kept bytes are the same stream as the page
  // printed twice.
  EXPECT_EQ(PrintSheet(2, 1), PrintSheet(1, 2));
  EXPECT_EQ(PrintSheet(3, 2).size(), PrintSheet(1, 6).size());
}

TEST(RasterJob, EveryThreadCountPrintsTheSameStream) {
  // Tones in every channel, so that every plane is diffused, and the K
  // raster the application inverts.
  const SheetRaster rgb{400, 380, 600, 600, SheetColors::kRgb};
  const SheetRaster k{400, 380, 600, 600, SheetColors::kBlack};
  auto print = [&](const SheetRaster& shape, int threads) {
    std::vector<uint8_t> out;
    RasterJob job(Settings(), Collect(out), false, threads);
    EXPECT_TRUE(job.StartPage(shape));
    const int channels = shape.colors == SheetColors::kRgb ? 3 : 1;
    std::vector<uint8_t> row(static_cast<size_t>(shape.width * channels));
    for (int y = 0; y < shape.height; ++y) {
      for (size_t i = 0; i < row.size(); ++i) {
        row[i] = static_cast<uint8_t>((i * 5 + static_cast<size_t>(y) * (i % 3 + 1)) & 0xff);
      }
      job.Row(y, row.data());
    }
    EXPECT_TRUE(job.EndPage());
    EXPECT_TRUE(job.Finish(1));
    return out;
  };
  for (const SheetRaster& shape : {rgb, k}) {
    const std::vector<uint8_t> one = print(shape, 1);
    ASSERT_FALSE(one.empty());
    for (int threads : {2, 3, 0}) EXPECT_TRUE(print(shape, threads) == one) << threads;
  }
}

TEST(RasterJob, AWriteFailureFailsThePageWithTheSystemsReasonAndStopsWriting) {
  int writes = 0;
  RasterJob job(
      Settings(),
      [&](const uint8_t*, size_t) {
        if (++writes < 3) return true;
        errno = ENOSPC;
        return false;
      },
      false);
  const Sheet sheet;
  ASSERT_TRUE(job.StartPage(sheet.shape));
  for (int y = 0; y < sheet.shape.height; ++y) job.Row(y, sheet.row(y).data());
  const int afterRows = writes;
  EXPECT_FALSE(job.EndPage());
  EXPECT_EQ(job.error(), "cannot write to the printer: No space left on device");
  EXPECT_FALSE(job.Finish(2));
  EXPECT_EQ(writes, afterRows);  // nothing more was sent after the failure
  EXPECT_EQ(job.pagesPrinted(), 0);
}

TEST(RasterJob, APageWhoseRowsStopIsACutDocumentAndTheStreamStaysSound) {
  const Sheet sheet;
  const host::JobLayout layout = host::DescribeJob(Settings());
  // Rows of the second page that arrive. The sheet has 3600; the printable
  // area lies from row 150 to 3449, and the rows below it need not come. A
  // page cut above the area prints nothing, so the stream has one page.
  const struct {
    int rows;
    bool cut;
    size_t streamPages;
  } cases[] = {{0, true, 1}, {1, true, 1}, {1800, true, 2}, {3449, true, 2}, {3450, false, 2}};
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    RasterJob job(
        Settings(),
        [&](const uint8_t* data, size_t size) {
          out.insert(out.end(), data, data + size);
          return true;
        },
        false);
    ASSERT_TRUE(job.StartPage(sheet.shape));
    for (int y = 0; y < sheet.shape.height; ++y) job.Row(y, sheet.row(y).data());
    ASSERT_TRUE(job.EndPage());
    ASSERT_TRUE(job.StartPage(sheet.shape));
    for (int y = 0; y < c.rows; ++y) job.Row(y, sheet.row(y).data());
    EXPECT_EQ(job.EndPage(), !c.cut) << c.rows;
    EXPECT_EQ(job.documentCut(), c.cut) << c.rows;
    if (c.cut) {
      EXPECT_EQ(job.error(), "page 2 of the document is cut short: " + std::to_string(c.rows) +
                                 " of its 3600 rows arrived");
    }
    EXPECT_EQ(job.Finish(1), !c.cut) << c.rows;
    EXPECT_EQ(job.pagesPrinted(), c.cut ? 1 : 2);
    const host::StreamReport report = host::InspectStream(out.data(), out.size(), layout, true);
    EXPECT_FALSE(report.fault.has_value()) << c.rows << ": " << report.fault->problem;
    EXPECT_EQ(report.pages.size(), c.streamPages) << c.rows;
  }
  // A cancelled page ends without asking for its rows.
  RasterJob canceled(
      Settings(), [](const uint8_t*, size_t) { return true; }, false);
  ASSERT_TRUE(canceled.StartPage(sheet.shape));
  canceled.Row(0, sheet.row(0).data());
  EXPECT_TRUE(canceled.EndCanceledPage());
  EXPECT_FALSE(canceled.documentCut());
  EXPECT_TRUE(canceled.Finish(1));
}

TEST(RasterJob, RefusesPagesItCannotPrint) {
  RasterJob job(
      Settings(), [](const uint8_t*, size_t) { return true; }, false);
  SheetRaster tiny{100, 100, 600, 600, SheetColors::kWhite};  // inside the margins
  EXPECT_FALSE(job.StartPage(tiny));
  EXPECT_NE(job.error().find("smaller than the printer's margins"), std::string::npos);
  RasterJob oblong(
      Settings(), [](const uint8_t*, size_t) { return true; }, false);
  EXPECT_FALSE(oblong.StartPage(SheetRaster{2400, 3600, 600, 300, SheetColors::kWhite}));
  EXPECT_NE(oblong.error().find("square pixels"), std::string::npos);
}

TEST(LooksLikeFormat, FirstBytesMustMatchTheClaim) {
  const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const uint8_t pdf[] = {'%', 'P', 'D', 'F', '-', '1'};
  EXPECT_TRUE(LooksLikeFormat("image/png", png, sizeof png));
  EXPECT_FALSE(LooksLikeFormat("image/jpeg", png, sizeof png));
  EXPECT_TRUE(LooksLikeFormat("application/pdf", pdf, sizeof pdf));
  EXPECT_FALSE(LooksLikeFormat("application/pdf", pdf, 3));
  EXPECT_STREQ(DocumentFormatOf(png, sizeof png, nullptr), "image/png");
  const uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_STREQ(DocumentFormatOf(text, sizeof text, nullptr), "application/octet-stream");
}

TEST(PageRanges, PagesInAnyRangeAndGhostscriptsList) {
  struct Case {
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> in, out;
    std::string pageList;
  };
  const Case cases[] = {
      {{}, {1, 2, 1000}, {}, ""},
      {{{2, 2}}, {2}, {1, 3}, "2"},
      {{{1, 3}, {7, 7}}, {1, 3, 7}, {4, 6, 8}, "1-3,7"},
      {{{5, INT_MAX}}, {5, 100000}, {4}, "5-"},
  };
  for (const Case& c : cases) {
    const PageRanges ranges(c.ranges);
    for (int page : c.in) EXPECT_TRUE(ranges.Contains(page)) << c.pageList << " " << page;
    for (int page : c.out) EXPECT_FALSE(ranges.Contains(page)) << c.pageList << " " << page;
    EXPECT_EQ(ranges.PageList(), c.pageList);
  }
}

TEST(PdfPageSizesOf, MediaBoxTurnedByRotateInPageOrder) {
  const std::string info =
      "\n        File has 3 pages\n\nProducer: GPL Ghostscript 10.00.0\n\n"
      "Page 1 MediaBox: [0 0 842 595]\n\n"
      "Page 2 MediaBox: [0 0 612 792] CropBox: [10 10 300 400]    Rotate = 90 \n"
      "Page 3 MediaBox: [10 20 298 452]    Rotate = 180 \n";
  const std::vector<PdfPageSize> sizes = PdfPageSizesOf(info);
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0].width, 842);
  EXPECT_EQ(sizes[0].height, 595);
  EXPECT_EQ(sizes[1].width, 792);  // a quarter turn swaps the sides
  EXPECT_EQ(sizes[1].height, 612);
  EXPECT_EQ(sizes[2].width, 288);
  EXPECT_EQ(sizes[2].height, 432);
  EXPECT_TRUE(PdfPageSizesOf("Error: /syntaxerror in pdfopen\n").empty());
}

TEST(WithoutSpoolPath, TheDocumentReplacesEveryOccurrence) {
  EXPECT_EQ(WithoutSpoolPath("/var/spool/a/p1.png: bad CRC in /var/spool/a/p1.png",
                             "/var/spool/a/p1.png"),
            "the document: bad CRC in the document");
  EXPECT_EQ(WithoutSpoolPath("nothing to hide", "/var/spool/a/p1.png"), "nothing to hide");
  EXPECT_EQ(WithoutSpoolPath("no file", nullptr), "no file");
}

}  // namespace
}  // namespace inkband::app
