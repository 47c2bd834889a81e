// The line path allocates nothing: an OutputProduceTwo call that completes no
// band, for every plane kind and every kind of line, attempts no allocation;
// neither do OutputInitPart, OutputProduce and OutputComplete, nor a call
// whose band fits the first chain buffer. A band too big for that buffer is
// the only reason a producing call allocates, which also shows that the
// counting sees allocations when there are some, and the buffers it took are
// reused by later calls.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "inkband/output.h"
#include "support/instrumented_blocks.h"
#include "support/scripted_job.h"
#include "support/test_host.h"

namespace inkband::reliability {
namespace {

namespace blocks = inkband::testing;

struct KindJob {
  const char* name;
  int32_t modelCode;
  int16_t media, grey, quality;
  int planes, bitsPerPixel;
  std::vector<int16_t> kinds;
};

const std::vector<KindJob>& Jobs() {
  static const std::vector<KindJob> jobs = {
      {"one 1-bit plane", 410, 7, 1, 15, 1, 1, {0}},
      {"six-level and 16-level planes", 412, 29, 0, 0, 6, 4, {2, 2, 2, 2, 0, 0}},
      {"five-level planes", 410, 29, 0, 15, 6, 4, {1, 1, 1, 1, 1, 1}},
      {"9-level plane among six-level ones", 410, 0, 0, 0, 6, 4, {2, 2, 2, 0, 2, 2}},
  };
  return jobs;
}

ScriptJob AsScript(const KindJob& k) {
  ScriptJob job;
  job.planeCount = k.planes;
  job.bitsPerPixel = k.bitsPerPixel;
  for (size_t i = 0; i < k.kinds.size(); ++i) job.kinds[i] = k.kinds[i];
  return job;
}

class LinePath : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const KindJob& k = Jobs()[static_cast<size_t>(GetParam())];
    script_ = AsScript(k);
    std::vector<uint8_t> record(OUTPUT_PARAMS_SIZE, 0);
    testing::SetRecordField(record, testing::kMediaCodeField, k.media);
    testing::SetRecordField(record, testing::kGreyModeField, k.grey);
    testing::SetRecordField(record, testing::kQualityCodeField, k.quality);
    job_.emplace(record, k.modelCode);
    ASSERT_TRUE(job_->Ready());
  }
  void TearDown() override {
    job_.reset();
    EXPECT_EQ(blocks::LiveBlocks(), 0);
  }
  OutputHandle* Handle() { return job_->Handle(); }

  // The allocations one call attempts.
  template <typename Call>
  long Allocations(Call call) {
    const long before = blocks::AllocationCount();
    EXPECT_EQ(call(), OUTPUT_OK);
    return blocks::AllocationCount() - before;
  }

  long Line(const ScriptLine& source) {
    const LineInput line = source.Input();
    OutputList* list = nullptr;
    const long n = Allocations([&] { return OutputProduceTwo(Handle(), &line, &list); });
    EXPECT_EQ(Allocations([&] { return OutputComplete(Handle(), 0); }), 0);
    return n;
  }

  ScriptLine MakeLine(int32_t number, int16_t width, int density) {
    ScriptLine line;
    line.number = number;
    for (int p = 0; p < script_.planeCount; ++p)
      line.planes.push_back(pixels_.Plane(script_, p, width, density));
    return line;
  }

  blocks::BlockScope scope_;
  ScriptJob script_;
  std::optional<testing::TestJob> job_;
  PixelSource pixels_{77};
};

TEST_P(LinePath, CallsThatCompleteNoBandAllocateNothing) {
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(Allocations([&] { return job_->StartPage(); }), 0);
    // The page's first call writes the page header.
    ScriptLine blank = MakeLine(0, 4000, 0);
    EXPECT_EQ(Line(blank), 0) << "page header";
    struct Kind {
      const char* what;
      int32_t number;
      int16_t width, left, right;
      int density;
      bool nullPlanes;
    };
    // The lines land at positions 1 to 13 of the first 16-line band: none is
    // the last of its band, none lies beyond it.
    const Kind kinds[] = {
        {"dense wide line", 1, 8000, 0, 0, 100, false},
        {"sparse line", 2, 8000, 0, 0, 1, false},
        {"blank line", 3, 8000, 0, 0, 0, false},
        {"planes without data", 4, 8000, 0, 0, 100, true},
        {"margins", 5, 3001, 17, 29, 60, false},
        {"negative right margin", 6, 77, 3, -40, 60, false},
        {"the same number again", 6, 500, 0, 0, 50, false},
        {"a number that goes back", 2, 500, 0, 0, 50, false},
        {"a gap within the band", 5, 900, 0, 0, 50, false},
        {"width equal to the left margin", 12, 40, 40, 0, 100, false},
        {"refused span", 12, 40, -3, 0, 100, false},
        {"one pixel", 6, 1, 0, 0, 100, false},
        {"widest line", 7, 32767, 0, 0, 30, false},
    };
    for (const Kind& k : kinds) {
      SCOPED_TRACE(k.what);
      ScriptLine line = MakeLine(k.number, k.width, k.density);
      for (ScriptPlane& plane : line.planes) {
        plane.leftMargin = k.left;
        plane.rightMargin = k.right;
        plane.null = k.nullPlanes;
      }
      EXPECT_EQ(Line(line), 0);
    }
    EXPECT_EQ(Allocations([&] { return OutputProduce(Handle(), 0, 0); }), 0);
    EXPECT_EQ(Allocations([&] { return OutputComplete(Handle(), 0); }), 0);
    OutputList* list = nullptr;
    ASSERT_EQ(OutputFlush(Handle(), &list), OUTPUT_OK);
    ASSERT_EQ(OutputComplete(Handle(), 0), OUTPUT_OK);
  }
}

TEST_P(LinePath, OnlyABandBiggerThanTheFirstBufferAllocates) {
  ASSERT_EQ(job_->StartPage(), OUTPUT_OK);
  // A band of small lines fits the first buffer.
  for (int32_t n = 0; n < 16; ++n) {
    ScriptLine line = MakeLine(n, 200, 50);
    EXPECT_EQ(Line(line), 0) << "line " << n;
  }
  // A band of random lines whose commands need more than 32 KB does not: the
  // call that completes it needs further buffers, and only that call.
  const int16_t width = script_.bitsPerPixel == 1 ? 20000 : 2000;
  std::vector<ScriptLine> big;
  for (int32_t n = 16; n < 32; ++n) {
    big.push_back(MakeLine(n, width, 50));
    const long allocations = Line(big.back());
    if (n < 31) {
      EXPECT_EQ(allocations, 0) << "line " << n;
    } else {
      EXPECT_GT(allocations, 0) << "the line that completes the band";
    }
  }
  // The same band again: the buffers that the acknowledged list released are
  // reused, so even the call that completes it allocates nothing.
  for (ScriptLine& line : big) {
    line.number += 16;
    EXPECT_EQ(Line(line), 0) << "line " << line.number;
  }
  OutputList* list = nullptr;
  ASSERT_EQ(OutputFlush(Handle(), &list), OUTPUT_OK);
  ASSERT_EQ(OutputComplete(Handle(), 0), OUTPUT_OK);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LinePath, ::testing::Range(0, static_cast<int>(Jobs().size())),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return inkband::testing::TestName(
                               Jobs()[static_cast<size_t>(param.param)].name);
                         });

}  // namespace
}  // namespace inkband::reliability
