// Halftoning on several threads hands the library exactly the lines of a
// single thread: the streams are the same byte for byte for every thread
// count, for several images, pages and job settings.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/pipeline_host.h"

namespace inkband::host::testing {
namespace {

// Grain over smooth tones, as a photograph; solid black text-like bars on
// white; every level of CMYK.
RasterImage Grainy(int w, int h) {
  RasterImage image(w, h, PixelFormat::kRgb);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> grain(-20, 20);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int tone = (x * (c + 1) + y * (3 - c)) * 255 / (w + h) % 256;
        image.Row(y)[3 * x + c] = static_cast<uint8_t>(std::clamp(tone + grain(rng), 0, 255));
      }
    }
  }
  return image;
}

RasterImage Bars(int w, int h) {
  RasterImage image(w, h, PixelFormat::kGrey);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.Row(y)[x] = (x / 9 + y / 5) % 3 == 0 ? 0 : 255;
  }
  return image;
}

RasterImage CmykSweep(int w, int h) {
  RasterImage image(w, h, PixelFormat::kCmyk);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        image.Row(y)[4 * x + c] = static_cast<uint8_t>((x * (c + 2) + y * 7 * c) % 256);
      }
    }
  }
  return image;
}

struct Printed {
  std::vector<uint8_t> stream;
  std::vector<std::vector<uint8_t>> lines;  // every tapped plane line, in order
  int threads = 0;
};

Printed Print(const JobCase& c, const std::vector<RasterImage>& images, int threads) {
  Printed out;
  VectorSink sink;
  PipelineOptions options;
  options.fillSeventh = c.fillSeventh;
  options.threads = threads;
  options.tap = [&out](const PlaneLineView& v) {
    std::vector<uint8_t> line = {static_cast<uint8_t>(v.page), static_cast<uint8_t>(v.line),
                                 static_cast<uint8_t>(v.plane)};
    if (v.pixels != nullptr) line.insert(line.end(), v.pixels, v.pixels + v.bytes);
    out.lines.push_back(std::move(line));
  };
  PrintJob job(SettingsOf(c), sink, options);
  out.threads = job.threads();
  for (const RasterImage& image : images) job.PrintPage(image);
  job.Finish();
  out.stream = std::move(sink.bytes);
  return out;
}

TEST(ThreadedPrint, EveryThreadCountGivesTheSameStream) {
  const JobCase cases[] = {
      {"six planes of six levels", 410, 16, 0},
      {"seven planes, seventh filled", 410, 26, 0, false, 0, 600, false, true},
      {"five-level dots, mode 1", 410, 29, 15, false, 1},
      {"four planes of one bit", 410, 7, 15},
      {"grey, one bit", 410, 7, 15, true},
  };
  // Pages of different widths, none a whole number of batches tall, and a
  // narrow one taller than the ring of rows in flight, so that its slots are
  // reused within a page and the job's rows run past it twice.
  const std::vector<RasterImage> images = {Grainy(613, 75), Bars(480, 70), Grainy(40, 600),
                                           CmykSweep(301, 41), EdgeDots(97, 33)};
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed one = Print(c, images, 1);
    EXPECT_EQ(one.threads, 1);
    for (int threads : {2, 3, 0, 16}) {
      const Printed many = Print(c, images, threads);
      EXPECT_GE(many.threads, 1) << threads << " threads";
      if (threads > 1) {
        EXPECT_LE(many.threads, threads);
      }
      EXPECT_TRUE(many.lines == one.lines) << threads << " threads: other plane lines";
      EXPECT_TRUE(many.stream == one.stream) << threads << " threads: another stream";
    }
  }
}

TEST(ThreadedPrint, ThreadsAreOnePerGroupOfInkedPlanesAtMost) {
  VectorSink sink;
  PipelineOptions options;
  options.threads = 16;
  EXPECT_EQ(PrintJob(SettingsOf({"six planes", 410, 16, 0}), sink, options).threads(), 6);
  EXPECT_EQ(PrintJob(SettingsOf({"grey", 410, 7, 15, true}), sink, options).threads(), 1);
  // The seventh plane takes no ink unless it is filled.
  EXPECT_EQ(PrintJob(SettingsOf({"seven planes", 411, 28, 0}), sink, options).threads(), 6);
  options.threads = 4;
  EXPECT_EQ(PrintJob(SettingsOf({"six planes", 410, 16, 0}), sink, options).threads(), 4);
}

// Rows read one at a time from a source, with a page left open by a damaged
// row and ended by the next page: the same stream on every thread count.
TEST(ThreadedPrint, AddRowByRowAndPagesLeftOpen) {
  const JobCase c{"six planes", 410, 16, 0};
  const RasterImage image = Grainy(200, 50);
  auto run = [&](int threads) {
    VectorSink sink;
    PipelineOptions options;
    options.threads = threads;
    PrintJob job(SettingsOf(c), sink, options);
    job.BeginPage(image.width, image.format);
    for (int y = 0; y < 37; ++y) job.AddRow(image.Row(y));
    job.BeginPage(image.width, image.format);  // ends the first page
    for (int y = 0; y < image.height; ++y) job.AddRow(image.Row(y));
    job.Finish();
    return sink.bytes;
  };
  const std::vector<uint8_t> one = run(1);
  EXPECT_TRUE(run(2) == one);
  EXPECT_TRUE(run(0) == one);
}

TEST(HalftoneThreadsFromText, WholeCountsInRangeOnly) {
  const struct {
    const char* text;
    std::optional<int> threads;
  } cases[] = {
      {"1", 1},
      {"6", 6},
      {"256", 256},
      {"0", std::nullopt},
      {"257", std::nullopt},
      {"99999999999", std::nullopt},
      {"-2", std::nullopt},
      {"4 ", std::nullopt},
      {" 4", std::nullopt},
      {"4x", std::nullopt},
      {"", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "null" : c.text);
    EXPECT_EQ(HalftoneThreadsFromText(c.text), c.threads);
  }
}

}  // namespace
}  // namespace inkband::host::testing
