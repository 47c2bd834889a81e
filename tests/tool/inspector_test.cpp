// The stream inspector on damaged and hostile streams: the first fault is
// reported with its byte offset, and nothing is read outside the stream.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "inspect/stream_inspector.h"
#include "tool_test_support.h"

namespace inkband::host::testing {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes kHeader = {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01,
                       0x00, 0x10, 0x1B, 0x28, 0x72, 0x02, 0x00, 0x62, 0x00};  // 19 bytes
const Bytes kBlack = {0x1B, 0x28, 0x4C, 0x01, 0x00, 'K'};                      // 6 bytes
const Bytes kSix = {0x1B, 0x28, 0x4C, 0x06, 0x00, 'C', 'M', 'Y', 'K', 'c', 'm'};
const Bytes kEmpty = {0x1B, 0x28, 0x46, 0x00, 0x00};

// An ESC ( F body of 16 positions: the given line at position 0, the rest empty.
Bytes Band(const Bytes& line) {
  Bytes body = line;
  body.push_back(0x80);
  body.insert(body.end(), 15, 0x80);
  return Cat({{0x1B, 0x28, 0x46, static_cast<uint8_t>(body.size()),
               static_cast<uint8_t>(body.size() >> 8)},
              body});
}

Bytes EmptyPlanes(int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), kEmpty.begin(), kEmpty.end());
  return out;
}

JobLayout Layout(const JobCase& c) { return DescribeJob(SettingsOf(c)); }

TEST(StreamInspector, ReportsTheFirstFaultAndWhere) {
  const JobLayout grey = Layout({"grey one plane", 410, 7, 15, true});  // B
  const JobLayout plain = Layout({"plain", 410, 0, 0});                 // SSSNSS
  struct Case {
    const char* name;
    const JobLayout& layout;
    Bytes stream;
    size_t offset;
    const char* problem;
  } cases[] = {
      {"stray byte", grey, {0x00, 0x28, 0x49, 0x01, 0x00}, 0, "expected ESC ( but found 00 28"},
      {"command before a page", grey, kBlack, 0, "before the first ESC ( I"},
      {"cut command head", grey, Cat({kHeader, {0x1B, 0x28}}), 19, "command cut short"},
      {"body past the end", grey, Cat({kHeader, {0x1B, 0x28, 0x46, 0x09, 0x00, 0x80}}), 19,
       "runs past the end"},
      {"unknown command", grey, Cat({kHeader, {0x1B, 0x28, 0x5A, 0x00, 0x00}}), 19,
       "unknown command ESC ( 5A"},
      {"page header without band height",
       grey,
       {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4C, 0x01, 0x00, 'K'},
       6,
       "not followed by ESC ( J"},
      {"band height 12",
       grey,
       {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00, 0x0C},
       11,
       "band height 12"},
      {"skip of 0 bands", grey, Cat({kHeader, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x00}}), 24,
       "raster skip of 0"},
      {"colour list other than the job's", plain, Cat({kHeader, kBlack}), 19,
       "the job options give 6"},
      {"colour list of no known form", grey, Cat({kHeader, {0x1B, 0x28, 0x4C, 0x01, 0x00, 'Q'}}),
       24, "none of K, CMYK"},
      {"band before the colour list", grey, Cat({kHeader, Band({0x00, 0xFF})}), 19,
       "ESC ( F before the colour list"},
      {"second colour list", grey, Cat({kHeader, kBlack, Band({0x00, 0xFF}), kBlack}), 19 + 6 + 23,
       "second colour list"},
      {"band body one end byte short", grey,
       Cat({kHeader, kBlack, {0x1B, 0x28, 0x46, 0x0F, 0x00}, Bytes(15, 0x80)}), 19 + 6 + 5 + 15,
       "holds 15 lines, expected 16"},
      {"band body with bytes after its last line", grey,
       Cat({kHeader, kBlack, {0x1B, 0x28, 0x46, 0x11, 0x00}, Bytes(16, 0x80), {0x00}}),
       19 + 6 + 5 + 16, "more than 16 lines"},
      {"literal unit cut by the end byte", grey, Cat({kHeader, kBlack, Band({0x7F, 0x01})}),
       19 + 6 + 5, "PackBits unit runs past the end"},
      {"dot code no level produces", plain,
       Cat({kHeader, kSix, Band({0x01, 0x00, 0xFF}), EmptyPlanes(5)}), 19 + 11 + 5,
       "dot code 0xff"},
      {"nine-level pixel above its levels", plain,
       Cat({kHeader, kSix, EmptyPlanes(3), Band({0x00, 0x9A}), EmptyPlanes(2)}), 19 + 11 + 15 + 5,
       "pixel level 10"},
      {"stream ends inside a band", plain, Cat({kHeader, kSix, EmptyPlanes(4)}), 19 + 11 + 20,
       "4 of 6 planes"},
      {"raster skip inside a band", plain,
       Cat({kHeader, kSix, EmptyPlanes(2), {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01}}),
       19 + 11 + 10, "band 0 has 2 of 6 planes"},
  };
  for (const Case& c : cases) {
    const StreamReport report = InspectStream(c.stream.data(), c.stream.size(), c.layout, true);
    ASSERT_TRUE(report.fault) << c.name;
    EXPECT_EQ(report.fault->offset, c.offset) << c.name << ": " << report.fault->problem;
    EXPECT_NE(report.fault->problem.find(c.problem), std::string::npos)
        << c.name << ": " << report.fault->problem;
  }
}

TEST(StreamInspector, SummarisesWhatItRead) {
  const JobLayout grey = Layout({"grey one plane", 410, 7, 15, true});
  // Two pages: the first skips 2 bands, then one band whose line is 00 FF 00 00
  // (pixels 8-15 inked); the second has no ink.
  const Bytes stream = Cat({kHeader,
                            {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x02},
                            kBlack,
                            Band({0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}),
                            kHeader});
  const StreamReport report = InspectStream(stream.data(), stream.size(), grey, true);
  ASSERT_FALSE(report.fault) << report.fault->problem;
  ASSERT_EQ(report.pages.size(), 2u);
  const PageReport& page = report.pages[0];
  EXPECT_EQ(page.bytes, stream.size() - kHeader.size());
  EXPECT_EQ(page.commands, 6);
  EXPECT_EQ(page.bandsSkipped, 2);
  EXPECT_EQ(page.bandsWritten, 1);
  EXPECT_EQ(page.rCommand, 0);
  EXPECT_EQ(page.inks, "K");
  EXPECT_EQ(page.lines, 48);
  EXPECT_EQ(page.lineBytes, 2);  // 00 FF: trailing zero bytes carry no pixels
  ASSERT_EQ(page.planes.size(), 1u);
  EXPECT_EQ(page.planes[0].encodedLines, 1u);
  EXPECT_EQ(page.planes[0].bandBytes, 5u + 6 + 16);
  EXPECT_EQ(page.rasters.Line(0, 32)[0], 0x00);
  EXPECT_EQ(page.rasters.Line(0, 32)[1], 0xFF);
  for (int y = 0; y < 48; ++y) {
    if (y != 32) {
      EXPECT_EQ(page.rasters.Line(0, y)[1], 0) << y;
    }
  }
  EXPECT_EQ(report.pages[1].bandsWritten, 0);
  EXPECT_EQ(report.pages[1].inks, "");
  const std::string json = FormatReportJson(report, grey);
  EXPECT_NE(json.find("\"bands_skipped\": 2"), std::string::npos) << json;
  EXPECT_NE(json.find("\"fault\": null"), std::string::npos) << json;
}

// Thousands of damaged copies of a real stream: every one is either sound or
// faulted at an offset inside it; the sanitizers watch every read.
TEST(StreamInspector, SurvivesDamagedStreams) {
  const JobCase job{"plain", 410, 0, 0};
  const PrintedJob printed = PrintImages(SettingsOf(job), {ColourField(30, 20), EdgeDots(25, 18)});
  const unsigned seed = 20261222;
  std::mt19937 random(seed);
  int faulted = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes damaged = printed.stream;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !damaged.empty(); ++e) {
      const size_t at = random() % damaged.size();
      switch (random() % 4) {
        case 0:
          damaged[at] = static_cast<uint8_t>(random());
          break;
        case 1:
          damaged.resize(at);
          break;
        case 2:
          damaged.insert(damaged.begin() + static_cast<long>(at), static_cast<uint8_t>(random()));
          break;
        default:
          damaged.erase(damaged.begin() + static_cast<long>(at));
          break;
      }
    }
    const StreamReport report = InspectStream(damaged.data(), damaged.size(), printed.layout, true);
    if (report.fault) {
      ++faulted;
      ASSERT_LE(report.fault->offset, damaged.size()) << "seed " << seed << " round " << round;
    }
    for (const PageReport& page : report.pages) {
      ASSERT_LE(page.offset + page.bytes, damaged.size()) << "seed " << seed << " round " << round;
    }
  }
  EXPECT_GT(faulted, 2000);  // damage is noticed, not waved through
}

}  // namespace
}  // namespace inkband::host::testing
