// Hostile hosts through the C calls: widths, margins and pixel counts at and
// beyond the 16-bit limits, line numbers at the 32-bit limits, settings with
// every interpreted field at extreme values, a handle closed twice, calls on
// a closed handle and calls with null addresses. Each has a defined outcome,
// checked on the stream that comes out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "encode/dot_unpack.h"
#include "encode/packbits_decode.h"
#include "inkband/output.h"
#include "inspect/stream_reader.h"
#include "support/instrumented_blocks.h"
#include "support/test_host.h"

namespace inkband::reliability {
namespace {

namespace blocks = inkband::testing;
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int16_t kMin16 = std::numeric_limits<int16_t>::min();
constexpr int16_t kMax16 = std::numeric_limits<int16_t>::max();

struct Settings {
  int32_t modelCode;
  int16_t media, grey, quality;
  int bitsPerPixel;
  int planes;
  int16_t kind;  // of every plane used here

  std::vector<uint8_t> Record() const {
    std::vector<uint8_t> record(OUTPUT_PARAMS_SIZE, 0);
    testing::SetRecordField(record, testing::kMediaCodeField, media);
    testing::SetRecordField(record, testing::kGreyModeField, grey);
    testing::SetRecordField(record, testing::kQualityCodeField, quality);
    return record;
  }
};

constexpr Settings kOnePlane{410, 7, 1, 15, 1, 1, 0};      // one 1-bit plane
constexpr Settings kSixLevel{410, 0, 0, 0, 4, 6, 2};       // six planes; not decoded here
constexpr Settings kFourSixLevel{410, 1, 0, 10, 4, 4, 2};  // four six-level planes

// The test host's job, set up from these settings or from a raw record.
class Job : public testing::TestJob {
 public:
  explicit Job(const Settings& settings, std::vector<uint8_t> record = {})
      : TestJob(record.empty() ? settings.Record() : std::move(record), settings.modelCode) {}
};

// The pixels of each stored plane line, by position on the page (counted
// from line 0) and plane, decoded back and without trailing zero bytes.
using PageLines = std::map<int64_t, std::map<int, std::vector<uint8_t>>>;

std::vector<PageLines> DecodeStream(const std::vector<uint8_t>& stream, const Settings& s) {
  const auto contents = inkband::host::ReadCommandStream(stream.data(), stream.size());
  EXPECT_FALSE(contents.fault) << (contents.fault ? contents.fault->problem : "");
  std::vector<PageLines> pages;
  for (const auto& page : contents.pages) {
    PageLines lines;
    for (const auto& band : page.bands) {
      for (size_t p = 0; p < band.planes.size(); ++p) {
        const auto& encoded = band.planes[p].lines;
        for (size_t pos = 0; pos < encoded.size(); ++pos) {
          if (encoded[pos].length == 0) continue;
          std::vector<uint8_t> bytes(70000);
          const auto d = PackBitsDecode(stream.data() + encoded[pos].offset, encoded[pos].length,
                                        bytes.data(), bytes.size());
          EXPECT_EQ(d.status, DecodeStatus::kOk);
          bytes.resize(d.produced);
          if (s.kind != 0) {
            std::vector<uint8_t> pixels(UnpackedLength(bytes.size()));
            const auto u =
                s.kind == 1
                    ? UnpackFiveLevel(bytes.data(), bytes.size(), pixels.data(), pixels.size())
                    : UnpackSixLevel(bytes.data(), bytes.size(), pixels.data(), pixels.size());
            EXPECT_EQ(u.status, DecodeStatus::kOk);
            pixels.resize(u.produced);
            bytes = pixels;
          }
          while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
          lines[band.number * page.bandHeight + static_cast<int64_t>(pos)][static_cast<int>(p)] =
              bytes;
        }
      }
    }
    pages.push_back(lines);
  }
  return pages;
}

void SetPixel(std::vector<uint8_t>& data, int b, int32_t i, int v) {
  const int p = 8 / b;
  data[static_cast<size_t>(i / p)] |= static_cast<uint8_t>(v << (8 - b * (i % p + 1)));
}

// ---------------------------------------------------------------------------

struct PlaneCase {
  const char* what;
  int16_t width, left, right;
  // What the host prints: pixels [from, to) of the line, by their number.
  int32_t printedFrom, printedTo;  // printedTo <= printedFrom: the plane is blank
};

// Every pixel of each line is inked, so the printed range shows in the
// decoded line exactly.
constexpr PlaneCase kPlaneCases[] = {
    {"widest line", 32767, 0, 0, 0, 32767},
    {"widest line, last pixel alone", 32767, 32766, 0, 32766, 32767},
    {"width equal to the left margin", 32767, 32767, 0, 0, 0},
    {"left margin beyond the width", 100, 101, 0, 0, 0},
    {"margins meeting", 100, 50, 50, 0, 0},
    {"margins one pixel apart", 100, 49, 50, 49, 50},
    {"negative right margin ends at the width", 100, 0, -1, 0, 100},
    {"most negative right margin", 32767, 0, kMin16, 0, 32767},
    {"right margin beyond the width", 100, 0, kMax16, 0, 0},
    {"negative left margin", 100, -1, 0, 0, 0},
    {"most negative left margin", 100, kMin16, 0, 0, 0},
    {"both margins most negative", 32767, kMin16, kMin16, 0, 0},
    {"negative width", -1, 0, 0, 0, 0},
    {"most negative width", kMin16, 0, 0, 0, 0},
    {"most negative width, right margin that wraps in 16 bits", kMin16, 0, kMax16, 0, 0},
    {"most negative width and left margin", kMin16, kMin16, 0, 0, 0},
    {"width 0", 0, 0, 0, 0, 0},
    {"width 1", 1, 0, 0, 0, 1},
    {"widest line, widest margins", 32767, 16383, 16383, 16383, 16384},
};

class PlaneLimits : public ::testing::TestWithParam<Settings> {};

TEST_P(PlaneLimits, PrintExactlyTheRangeThatFitsTheLine) {
  const Settings s = GetParam();
  blocks::BlockScope scope;
  {
    Job job(s);
    ASSERT_EQ(job.SetUpStatus(), OUTPUT_OK);
    ASSERT_EQ(job.StartPage(), OUTPUT_OK);
    const int levels = s.bitsPerPixel == 1 ? 2 : 6;
    std::vector<std::vector<uint8_t>> buffers;
    int32_t number = 0;
    for (const PlaneCase& c : kPlaneCases) {
      SCOPED_TRACE(c.what);
      // Exactly the bytes the width needs, each pixel inked.
      const int32_t pixels = c.width > 0 ? c.width : 0;
      std::vector<uint8_t> data(
          (static_cast<size_t>(pixels) * static_cast<size_t>(s.bitsPerPixel) + 7) / 8, 0);
      for (int32_t i = 0; i < pixels; ++i) SetPixel(data, s.bitsPerPixel, i, 1 + i % (levels - 1));
      buffers.push_back(data);
      LineInput line{};
      line.lineNumber = number++;
      for (int p = 0; p < s.planes; ++p) {
        line.planes[p] = PlaneLine{buffers.back().data(), c.width, c.left, c.right};
      }
      ASSERT_EQ(job.Send(HostLine(line)), OUTPUT_OK);
    }
    ASSERT_EQ(job.EndPage(), OUTPUT_OK);

    // Line numbers rise one by one, so every printed line sits at its number.
    const auto pages = DecodeStream(job.Stream(), s);
    ASSERT_EQ(pages.size(), 1u);
    auto it = pages[0].begin();
    int32_t line = 0;
    for (const PlaneCase& c : kPlaneCases) {
      SCOPED_TRACE(c.what);
      const int32_t source = line++;
      if (c.printedTo <= c.printedFrom) continue;
      ASSERT_NE(it, pages[0].end()) << "line missing";
      EXPECT_EQ(it->first, source);
      std::vector<uint8_t> want = buffers[static_cast<size_t>(source)];
      const int b = s.bitsPerPixel;
      for (int32_t i = 0; i < static_cast<int32_t>(want.size()) * 8 / b; ++i) {
        if (i < c.printedFrom || i >= c.printedTo) {
          const int p = 8 / b;
          want[static_cast<size_t>(i / p)] &=
              static_cast<uint8_t>(~(((1 << b) - 1) << (8 - b * (i % p + 1))));
        }
      }
      while (!want.empty() && want.back() == 0) want.pop_back();
      for (int p = 0; p < s.planes; ++p) EXPECT_EQ(it->second.at(p), want) << "plane " << p;
      ++it;
    }
    EXPECT_EQ(it, pages[0].end()) << "a line printed that should be blank";
  }
  EXPECT_EQ(blocks::LiveBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Jobs, PlaneLimits, ::testing::Values(kOnePlane, kFourSixLevel),
                         [](const auto& param) {
                           return std::string(param.param.planes == 1 ? "one_bit" : "six_level");
                         });

// ---------------------------------------------------------------------------

struct NumberCase {
  const char* what;
  std::vector<int32_t> numbers;
  std::vector<int64_t> positions;  // where each line lands on the page
  int16_t bandResolution = 600;    // 300: 8-line bands
};

// Line numbers anywhere in the 32-bit range, in 16- and 8-line bands: each
// line lands at its band and position.

TEST(LineNumbers, AtTheLimitsLandWhereTheRuleSays) {
  const std::vector<NumberCase> cases = {
      {"most negative first", {kMin32}, {0}},
      {"largest first", {kMax32}, {kMax32}},
      {"from 0 to the largest", {0, kMax32}, {0, kMax32}},
      {"largest, then back to the most negative", {kMax32, kMin32}, {kMax32, int64_t{kMax32} + 1}},
      {"most negative to the largest", {kMin32, kMax32}, {0, int64_t{kMax32} - kMin32}},
      {"negative numbers", {-5, -3, 10}, {0, 2, 15}},
      {"repeats at the top",
       {kMax32 - 1, kMax32, kMax32},
       {kMax32 - 1, kMax32, int64_t{kMax32} + 1}},
      {"twice across the whole range",
       {kMin32, kMax32, kMin32, kMax32},
       {0, int64_t{kMax32} - kMin32, int64_t{kMax32} - kMin32 + 1,
        2 * (int64_t{kMax32} - kMin32) + 1}},
      {"from 0 to the largest and over it", {0, kMax32, kMin32}, {0, kMax32, int64_t{kMax32} + 1}},
      {"negative first line takes position 0", {-100, -50}, {0, 50}},
      {"largest first, 8-line bands", {kMax32}, {kMax32}, 300},
      {"most negative to the largest twice, 8-line bands",
       {kMin32, kMax32, kMax32},
       {0, int64_t{kMax32} - kMin32, int64_t{kMax32} - kMin32 + 1},
       300},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.what);
    blocks::BlockScope scope;
    {
      std::vector<uint8_t> record = kOnePlane.Record();
      testing::SetRecordField(record, testing::kBandResolutionField, c.bandResolution);
      Job job(kOnePlane, record);
      ASSERT_EQ(job.SetUpStatus(), OUTPUT_OK);
      ASSERT_EQ(job.StartPage(), OUTPUT_OK);
      const uint8_t pixels[2] = {0x81, 0x80};
      for (int32_t n : c.numbers) {
        LineInput line{};
        line.lineNumber = n;
        line.planes[0] = PlaneLine{pixels, 16, 0, 0};
        ASSERT_EQ(job.Send(HostLine(line)), OUTPUT_OK) << n;
      }
      ASSERT_EQ(job.EndPage(), OUTPUT_OK);
      const auto pages = DecodeStream(job.Stream(), kOnePlane);
      ASSERT_EQ(pages.size(), 1u);
      std::vector<int64_t> positions;
      for (const auto& [position, planes] : pages[0]) positions.push_back(position);
      EXPECT_EQ(positions, c.positions);
    }
    EXPECT_EQ(blocks::LiveBlocks(), 0);
  }
}

// ---------------------------------------------------------------------------

struct SettingsCase {
  int offset;
  int16_t value;
  uint16_t setUp;       // the result of OutputInitTwo
  const char* colours;  // the colour list of the page
  int bandHeight;
  int rCommand;                       // the ESC ( r byte, -1 for none
  const Settings* base = &kOnePlane;  // the job whose field is changed
};

// The base job is model 410, media 7, grey, quality 15: one 1-bit plane;
// for the four-plane override, media 0, quality 0, colour: six planes, or
// four with the override.
const std::vector<SettingsCase>& SettingsCases() {
  static const std::vector<SettingsCase> cases = [] {
    std::vector<SettingsCase> v;
    for (int16_t x : {kMin16, int16_t{-1}, int16_t{0}, int16_t{2}, int16_t{300}, kMax16}) {
      v.push_back({2, x, 0, "K", 16, 0});      // unlisted media codes: media index 0
      v.push_back({16, x, 0, "CMYK", 16, 0});  // grey mode other than 1: colour
      v.push_back({26, x, 0, "K", 16, 0});     // sequence mode other than 1: mode 0
      v.push_back({94, x, 0, x == 0 ? "CMYKcm" : "K", 16, 0});  // quality 0 selects another cell
      v.push_back({108, x, 0, "K", 16, 0});  // the override needs media and quality index 0
      v.push_back({0, x, 0, "K", 16, 0});    // the host's first field is not interpreted
      v.push_back({22, x, 0, "K", x == 300 ? 8 : 16, 0});
      v.push_back({160, x, 0, "K", 16, x == 2 ? 3 : 0});
    }
    v.push_back({2, 1, 0, "CMYK", 16, 0});           // media code 1, quality 15: four planes
    v.push_back({26, 1, 0, "K", 8, 0});              // mode 1 and 8-line bands
    v.push_back({94, 5, OUTPUT_REFUSED, "", 0, 0});  // an empty cell
    v.push_back({94, 10, 0, "CMYK", 16, 0});
    v.push_back({160, 1, 0, "K", 16, 1});
    v.push_back({160, 2, 0, "K", 16, 3});
    v.push_back({160, 10, 0, "K", 16, -1});
    v.push_back({160, 3, 0, "K", 16, 0});
    for (int16_t x : {kMin16, int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{300}, kMax16}) {
      v.push_back({108, x, 0, x == 0 ? "CMYKcm" : "CMYK", 16, 0, &kSixLevel});
    }
    return v;
  }();
  return cases;
}

TEST(SettingsRecord, EveryInterpretedFieldAtExtremeValues) {
  for (const SettingsCase& c : SettingsCases()) {
    SCOPED_TRACE("field at " + std::to_string(c.offset) + " = " + std::to_string(c.value) +
                 (c.base == &kSixLevel ? " of the six-plane job" : ""));
    blocks::BlockScope scope;
    {
      std::vector<uint8_t> record = c.base->Record();
      testing::SetRecordField(record, c.offset, c.value);
      Job job(*c.base, record);
      ASSERT_EQ(job.SetUpStatus(), c.setUp);
      if (c.setUp != OUTPUT_OK) continue;
      const bool modeOne = c.offset == 26 && c.value == 1;
      ASSERT_EQ(job.StartPage(), OUTPUT_OK);
      // Four planes of any job here take 1 bit per pixel, six take 4.
      const std::vector<uint8_t> pixels(8, 0x11);
      LineInput line{};
      for (int p = 0; p < OUTPUT_MAX_PLANES; ++p)
        line.planes[p] = PlaneLine{pixels.data(), 16, 0, 0};
      ASSERT_EQ(job.Send(HostLine(line)), OUTPUT_OK);
      ASSERT_EQ(job.EndPage(), OUTPUT_OK);
      if (modeOne) {
        OutputList* list = nullptr;
        ASSERT_EQ(OutputFlush(job.Handle(), &list), OUTPUT_OK);
        EXPECT_EQ(testing::ListCount(list), 0);
        ASSERT_EQ(OutputComplete(job.Handle(), 0), OUTPUT_OK);
      }
      const auto contents =
          inkband::host::ReadCommandStream(job.Stream().data(), job.Stream().size());
      ASSERT_FALSE(contents.fault) << contents.fault->problem;
      ASSERT_EQ(contents.pages.size(), 1u);
      EXPECT_EQ(contents.pages[0].colours, c.colours);
      EXPECT_EQ(contents.pages[0].bandHeight, c.bandHeight);
      EXPECT_EQ(contents.pages[0].rCommand, c.rCommand);
    }
    EXPECT_EQ(blocks::LiveBlocks(), 0);
  }
}

TEST(SettingsRecord, OnlyTheLowHalfOfTheModelCodeSlotCounts) {
  struct Case {
    int32_t slot;
    uint16_t result;
  };
  for (const Case& c :
       {Case{410, OUTPUT_OK}, Case{0x10000 + 413, OUTPUT_OK}, Case{kMin32 + 411, OUTPUT_OK},
        Case{-1, OUTPUT_REFUSED}, Case{409, OUTPUT_REFUSED}, Case{414, OUTPUT_REFUSED},
        Case{0x10000 + 414, OUTPUT_REFUSED}, Case{kMin32, OUTPUT_REFUSED},
        Case{kMax32, OUTPUT_REFUSED}, Case{-410, OUTPUT_REFUSED}}) {
    SCOPED_TRACE(c.slot);
    blocks::BlockScope scope;
    Settings s = kOnePlane;
    s.modelCode = c.slot;
    {
      Job job(s);
      EXPECT_EQ(job.SetUpStatus(), c.result);
    }
    EXPECT_EQ(blocks::LiveBlocks(), 0);
  }
}

// ---------------------------------------------------------------------------

TEST(Handle, ClosedTwiceAndUsedAfterClose) {
  blocks::BlockScope scope;
  OutputHandle handle = nullptr;
  ASSERT_EQ(OutputOpen(&handle), OUTPUT_VERSION);
  const std::vector<uint8_t> record = kOnePlane.Record();
  ASSERT_EQ(OutputInitTwo(&handle, record.data(), 410), OUTPUT_OK);
  ASSERT_EQ(OutputInitPart(&handle, record.data()), OUTPUT_OK);
  ASSERT_EQ(OutputClose(&handle), OUTPUT_OK);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(OutputClose(&handle), OUTPUT_OK);
  EXPECT_EQ(blocks::LiveBlocks(), 0);
  EXPECT_EQ(blocks::BadReleases(), 0);

  OutputList* list = nullptr;
  OutputResult* result = nullptr;
  LineInput line{};
  EXPECT_EQ(OutputInitTwo(&handle, record.data(), 410), OUTPUT_REFUSED);
  EXPECT_EQ(OutputInitPart(&handle, record.data()), OUTPUT_REFUSED);
  EXPECT_EQ(OutputProduce(&handle, 0, 0), OUTPUT_REFUSED);
  EXPECT_EQ(OutputProduceTwo(&handle, &line, &list), OUTPUT_REFUSED);
  EXPECT_EQ(OutputComplete(&handle, 0), OUTPUT_REFUSED);
  EXPECT_EQ(OutputFlush(&handle, &list), OUTPUT_REFUSED);
  EXPECT_EQ(OutputFormFeed(&handle, &result, 0), OUTPUT_REFUSED);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(result, nullptr);
  // Only the open (seven blocks) and the set-up (scratch, one band store,
  // the first chain buffer) allocated.
  EXPECT_EQ(blocks::AllocationCount(), 10);
  EXPECT_EQ(blocks::LiveBlocks(), 0);
}

// Calls with a null address where the host should have passed one. Each is
// refused with 0xff80 (OutputOpen with 0x8106) and changes nothing: a job
// that meets all of them before every one of its calls gives the same
// results and the same stream as one that does not.
void NullCalls(OutputHandle* handle) {
  OutputList* list = nullptr;
  OutputResult* result = nullptr;
  LineInput line{};
  line.planes[0] = PlaneLine{reinterpret_cast<const uint8_t*>("\xff\xff"), 16, 0, 0};
  EXPECT_EQ(OutputOpen(nullptr), OUTPUT_OPEN_FAILED);
  EXPECT_EQ(OutputInitTwo(handle, nullptr, 410), OUTPUT_REFUSED);
  EXPECT_EQ(OutputInitTwo(nullptr, nullptr, 410), OUTPUT_REFUSED);
  EXPECT_EQ(OutputInitPart(handle, nullptr), OUTPUT_REFUSED);
  EXPECT_EQ(OutputInitPart(nullptr, nullptr), OUTPUT_REFUSED);
  EXPECT_EQ(OutputProduceTwo(handle, nullptr, &list), OUTPUT_REFUSED);
  EXPECT_EQ(OutputProduceTwo(handle, &line, nullptr), OUTPUT_REFUSED);
  EXPECT_EQ(OutputProduceTwo(nullptr, &line, &list), OUTPUT_REFUSED);
  EXPECT_EQ(OutputProduce(nullptr, 0, 0), OUTPUT_REFUSED);
  EXPECT_EQ(OutputComplete(nullptr, 0), OUTPUT_REFUSED);
  EXPECT_EQ(OutputFlush(handle, nullptr), OUTPUT_REFUSED);
  EXPECT_EQ(OutputFlush(nullptr, &list), OUTPUT_REFUSED);
  EXPECT_EQ(OutputFormFeed(handle, nullptr, 0), OUTPUT_REFUSED);
  EXPECT_EQ(OutputFormFeed(nullptr, &result, 0), OUTPUT_REFUSED);
  EXPECT_EQ(OutputInit(0, 0), OUTPUT_REFUSED);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(result, nullptr);
}

struct Transcript {
  std::vector<uint16_t> results;
  std::vector<uint8_t> stream;
};

Transcript RunWithNullCalls(bool modeOne, bool interject) {
  Transcript t;
  OutputHandle handle = nullptr;
  auto before = [&] {
    if (interject) NullCalls(&handle);
  };
  auto take = [&](const OutputList* list) {
    const std::vector<uint8_t> listed = testing::ListBytes(list);
    t.stream.insert(t.stream.end(), listed.begin(), listed.end());
  };
  std::vector<uint8_t> record = kFourSixLevel.Record();
  testing::SetRecordField(record, testing::kSequenceModeField, modeOne ? 1 : 0);
  before();
  t.results.push_back(OutputOpen(&handle));
  before();
  t.results.push_back(OutputInitTwo(&handle, record.data(), 410));
  for (int page = 0; page < 2; ++page) {
    before();
    t.results.push_back(OutputInitPart(&handle, record.data()));
    const uint8_t pixels[6] = {0x12, 0x34, 0x50, 0x01, 0x23, 0x45};
    for (int32_t n = 0; n < 20; n += 1 + n % 3) {
      LineInput line{};
      line.lineNumber = n;
      for (int p = 0; p < 4; ++p)
        line.planes[p] = PlaneLine{pixels, 12, static_cast<int16_t>(p), 0};
      OutputList* list = nullptr;
      before();
      const LineInput host = HostLine(line);
      t.results.push_back(OutputProduceTwo(&handle, &host, &list));
      if (list != nullptr) take(list);
      before();
      t.results.push_back(OutputComplete(&handle, 0));
    }
    before();
    if (modeOne) {
      OutputResult* result = nullptr;
      t.results.push_back(OutputFormFeed(&handle, &result, 0));
      if (result != nullptr) take(testing::ResultList(result));
    } else {
      OutputList* list = nullptr;
      t.results.push_back(OutputFlush(&handle, &list));
      if (list != nullptr) take(list);
    }
    before();
    t.results.push_back(OutputComplete(&handle, 0));
  }
  if (modeOne) {
    OutputList* list = nullptr;
    before();
    t.results.push_back(OutputFlush(&handle, &list));
    if (list != nullptr) take(list);
    before();
    t.results.push_back(OutputComplete(&handle, 0));
  }
  before();
  t.results.push_back(OutputClose(&handle));
  before();
  return t;
}

TEST(NullAddresses, AreRefusedAndChangeNothing) {
  for (bool modeOne : {false, true}) {
    SCOPED_TRACE(modeOne ? "mode 1" : "mode 0");
    blocks::BlockScope scope;
    const Transcript plain = RunWithNullCalls(modeOne, false);
    const long allocations = blocks::AllocationCount();
    blocks::ResetBlockCounts();
    const Transcript hostile = RunWithNullCalls(modeOne, true);
    EXPECT_EQ(hostile.results, plain.results);
    EXPECT_EQ(hostile.stream, plain.stream);
    EXPECT_FALSE(plain.stream.empty());
    EXPECT_EQ(blocks::AllocationCount(), allocations);
    EXPECT_EQ(blocks::LiveBlocks(), 0);
  }
}

// Contexts share nothing: two jobs whose calls alternate give the streams
// they give alone.
TEST(Contexts, InterleavedJobsGiveTheirOwnStreams) {
  blocks::BlockScope scope;
  auto lines = [](const Settings& s, int32_t seed) {
    std::vector<std::vector<uint8_t>> data;
    for (int32_t n = 0; n < 40; ++n) {
      std::vector<uint8_t> bytes(64);
      for (size_t i = 0; i < bytes.size(); ++i) {
        const int v = static_cast<int>((i * 13 + static_cast<size_t>(n * seed)) % 5);
        bytes[i] =
            static_cast<uint8_t>(s.bitsPerPixel == 1 ? (i * 29 + static_cast<size_t>(n)) & 0xff
                                                     : static_cast<size_t>(v << 4 | v));
      }
      data.push_back(bytes);
    }
    return data;
  };
  const auto firstLines = lines(kOnePlane, 3);
  const auto secondLines = lines(kFourSixLevel, 7);
  auto send = [](Job& job, const Settings& s, const std::vector<uint8_t>& bytes, int32_t n) {
    LineInput line{};
    line.lineNumber = n * 3;
    for (int p = 0; p < s.planes; ++p) {
      line.planes[p] =
          PlaneLine{bytes.data(),
                    static_cast<int16_t>(bytes.size() * 8 / static_cast<size_t>(s.bitsPerPixel)),
                    static_cast<int16_t>(p), 0};
    }
    return job.Send(HostLine(line));
  };
  auto alone = [&](const Settings& s, const std::vector<std::vector<uint8_t>>& data) {
    Job job(s);
    EXPECT_EQ(job.SetUpStatus(), OUTPUT_OK);
    EXPECT_EQ(job.StartPage(), OUTPUT_OK);
    for (int32_t n = 0; n < 40; ++n)
      EXPECT_EQ(send(job, s, data[static_cast<size_t>(n)], n), OUTPUT_OK);
    EXPECT_EQ(job.EndPage(), OUTPUT_OK);
    return job.Stream();
  };
  const std::vector<uint8_t> first = alone(kOnePlane, firstLines);
  const std::vector<uint8_t> second = alone(kFourSixLevel, secondLines);
  ASSERT_NE(first, second);

  Job a(kOnePlane);
  Job b(kFourSixLevel);
  ASSERT_EQ(a.SetUpStatus(), OUTPUT_OK);
  ASSERT_EQ(b.SetUpStatus(), OUTPUT_OK);
  ASSERT_EQ(a.StartPage(), OUTPUT_OK);
  ASSERT_EQ(b.StartPage(), OUTPUT_OK);
  for (int32_t n = 0; n < 40; ++n) {
    ASSERT_EQ(send(a, kOnePlane, firstLines[static_cast<size_t>(n)], n), OUTPUT_OK);
    ASSERT_EQ(send(b, kFourSixLevel, secondLines[static_cast<size_t>(n)], n), OUTPUT_OK);
  }
  ASSERT_EQ(b.EndPage(), OUTPUT_OK);
  ASSERT_EQ(a.EndPage(), OUTPUT_OK);
  EXPECT_EQ(a.Stream(), first);
  EXPECT_EQ(b.Stream(), second);
}

}  // namespace
}  // namespace inkband::reliability
