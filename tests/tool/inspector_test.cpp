// The stream inspector on damaged and hostile streams: the first fault is
// reported with its byte offset, and nothing is read outside the stream.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "inspect/stream_inspector.h"
#include "support/pipeline_host.h"
#include "support/stream_bytes.h"

namespace inkband::host::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using inkband::testing::Cat;
using namespace inkband::testing::stream_bytes;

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
      {"nine-level pixels above its levels", plain,
       Cat({kHeader, kSix, EmptyPlanes(3), Band({0x00, 0x9A}), EmptyPlanes(2)}), 19 + 11 + 15 + 5,
       "pixel level 10"},
      // Level 9 is the first a nine-level plane lacks, in either half of the byte.
      {"nine-level pixel at its level count, first pixel", plain,
       Cat({kHeader, kSix, EmptyPlanes(3), Band({0x00, 0x90}), EmptyPlanes(2)}), 19 + 11 + 15 + 5,
       "pixel level 9 at byte 0 of the line, above the plane's 9 levels"},
      {"nine-level pixel at its level count, second pixel", plain,
       Cat({kHeader, kSix, EmptyPlanes(3), Band({0x01, 0x88, 0x39}), EmptyPlanes(2)}),
       19 + 11 + 15 + 5, "pixel level 9 at byte 1 of the line"},
      {"stream ends inside a band", plain, Cat({kHeader, kSix, EmptyPlanes(4)}), 19 + 11 + 20,
       "4 of 6 planes"},
      {"raster skip inside a band", plain,
       Cat({kHeader, kSix, EmptyPlanes(2), {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01}}),
       19 + 11 + 10, "band 0 has 2 of 6 planes"},
      // What a complete job needs: a page, a whole page header, whole bands.
      {"empty stream", grey, {}, 0, "empty stream: a job has at least one page"},
      {"page header cut by the end", grey, Bytes(kHeader.begin(), kHeader.begin() + 6), 6,
       "ESC ( I not followed by ESC ( J"},
      {"page header cut by the next page", grey,
       Cat({Bytes(kHeader.begin(), kHeader.begin() + 6), kHeader}), 6,
       "ESC ( I not followed by ESC ( J"},
      {"page ends after its colour list", grey, Cat({kHeader, kBlack}), 19 + 6,
       "colour list without band data"},
      {"stream ends inside a band body", grey,
       Cat({kHeader, kBlack, {0x1B, 0x28, 0x46, 0x10, 0x00}, Bytes(9, 0x80)}), 19 + 6,
       "runs past the end"},
  };
  for (const Case& c : cases) {
    const StreamReport report = InspectStream(c.stream.data(), c.stream.size(), c.layout, true);
    ASSERT_TRUE(report.fault) << c.name;
    EXPECT_EQ(report.fault->offset, c.offset) << c.name << ": " << report.fault->problem;
    EXPECT_NE(report.fault->problem.find(c.problem), std::string::npos)
        << c.name << ": " << report.fault->problem;
  }
}

TEST(StreamInspector, TakesEveryLevelBelowThePlanesCount) {
  const JobLayout plain = Layout({"plain", 410, 0, 0});  // SSSNSS: plane 3 has 9 levels
  const Bytes stream =
      Cat({kHeader, kSix, EmptyPlanes(3), Band({0x03, 0x01, 0x23, 0x45, 0x88}), EmptyPlanes(2)});
  const StreamReport report = InspectStream(stream.data(), stream.size(), plain, true);
  ASSERT_FALSE(report.fault) << report.fault->problem;
  ASSERT_EQ(report.pages.size(), 1u);
  const uint8_t* line = report.pages[0].rasters.Line(3, 0);
  EXPECT_EQ(Bytes(line, line + 4), (Bytes{0x01, 0x23, 0x45, 0x88}));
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

// A job whose pages have no ink is each page's header alone, as the library
// writes it; it is sound, and the report says that nothing is inked.
TEST(StreamInspector, PagesWithoutInkAreSound) {
  const JobCase job{"plain", 410, 0, 0};
  const PrintedJob printed = PrintImages(
      SettingsOf(job),
      {Solid(40, 20, PixelFormat::kRgb, {255, 255, 255}), Solid(8, 3, PixelFormat::kGrey, {255})});
  ASSERT_EQ(printed.stream.size(), 2 * kHeader.size());
  const StreamReport report =
      InspectStream(printed.stream.data(), printed.stream.size(), printed.layout, false);
  ASSERT_FALSE(report.fault) << report.fault->problem;
  EXPECT_EQ(report.pages.size(), 2u);
  EXPECT_FALSE(report.inked);
  const std::string text = FormatReport(report, printed.layout);
  EXPECT_NE(text.find("2 pages, job CMYKcm at 4 bits per pixel: sound, no ink on any page"),
            std::string::npos)
      << text;
  EXPECT_NE(FormatReportJson(report, printed.layout).find("\"inked\": false, \"sound\": true"),
            std::string::npos);
}

// Bytes of the stream are echoed escaped and bounded: a colour list of
// terminal control sequences and bytes that are not UTF-8 reaches neither
// the text nor the JSON report as it stands.
TEST(StreamInspector, EchoesStreamBytesEscapedAndBounded) {
  const JobLayout grey = Layout({"grey one plane", 410, 7, 15, true});
  Bytes letters = {0x1B, '[', '2', 'J', 0xFF, 0xC3, '\\', 'K'};
  letters.insert(letters.end(), 300, 'Q');
  const Bytes list = Cat({{0x1B, 0x28, 0x4C, static_cast<uint8_t>(letters.size()),
                           static_cast<uint8_t>(letters.size() >> 8)},
                          letters});
  const Bytes stream = Cat({kHeader, list, EmptyPlanes(1)});
  const StreamReport report = InspectStream(stream.data(), stream.size(), grey, false);
  ASSERT_TRUE(report.fault);
  EXPECT_EQ(report.fault->problem,
            "colour list '\\x1b[2J\\xff\\xc3\\\\KQQQQQQQQ... (308 bytes)' is none of K, CMYK, "
            "CMYKcm, CMYKcmR");
  // A command letter that is no letter, before any page.
  const Bytes stray = {0x1B, 0x28, 0x9B, 0x00, 0x00};
  const StreamReport before = InspectStream(stray.data(), stray.size(), grey, false);
  ASSERT_TRUE(before.fault);
  EXPECT_EQ(before.fault->problem, "ESC ( \\x9b before the first ESC ( I");
  for (const StreamReport* r : {&report, &before}) {
    for (const std::string& out : {FormatReport(*r, grey), FormatReportJson(*r, grey)}) {
      for (const char c : out) {
        ASSERT_TRUE((c >= 0x20 && c < 0x7f) || c == '\n') << int(static_cast<uint8_t>(c)) << out;
      }
    }
  }
}

// The inspection reads as it goes: it takes from its source no more than the
// command at hand, and stops at the first fault, however much follows.
TEST(StreamInspector, ReadsOnlyUpToTheFirstFault) {
  const JobLayout grey = Layout({"grey one plane", 410, 7, 15, true});
  // A sound page, then zeros without end.
  class EndlessZeros : public StreamSource {
   public:
    explicit EndlessZeros(const Bytes& lead) : lead_(lead) {}
    size_t Read(uint8_t* out, size_t n) override {
      for (size_t i = 0; i < n; ++i, ++taken) out[i] = taken < lead_.size() ? lead_[taken] : 0;
      return n;
    }
    size_t taken = 0;

   private:
    const Bytes& lead_;
  };
  const Bytes page = Cat({kHeader, kBlack, Band({0x00, 0xFF})});
  EndlessZeros source(page);
  InspectionListener quiet;
  const StreamSummary summary = InspectStream(source, grey, quiet);
  ASSERT_TRUE(summary.fault);
  EXPECT_EQ(summary.fault->offset, page.size());
  EXPECT_EQ(summary.fault->problem, "expected ESC ( but found 00 00");
  EXPECT_EQ(summary.pages, 1);
  EXPECT_EQ(source.taken, page.size() + 5);  // the page and one command head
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
