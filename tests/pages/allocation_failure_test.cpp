// Every allocation of a multi-page job refused in turn. A producing call that
// runs out of memory answers 0xff94, hands back nothing and loses nothing:
// repeating it gives exactly the stream of a run without the failure, and
// going on without it gives the stream of a run that never sent that line.
// A page end that runs out of memory answers 0xff94 with an empty list. No
// block outlives the job.
#include <gtest/gtest.h>

#include <optional>

#include "support/instrumented_blocks.h"
#include "support/random_page.h"
#include "support/test_host.h"

namespace inkband::testing {
namespace {

struct Step {
  enum Kind { kStartPage, kLine, kEndPage, kEndJob } kind;
  std::optional<Line> line;
};

std::vector<Step> Script(const JobSettings& settings, uint32_t seed) {
  std::mt19937 rng(seed);
  const std::vector<PlaneShape> shapes = ShapesOf(settings);
  std::vector<Step> steps;
  for (int page = 0; page < 3; ++page) {
    steps.push_back({Step::kStartPage, std::nullopt});
    int32_t next = 0;
    for (const PageLine& pl : RandomPage(rng, shapes, 40, page != 1)) {
      steps.push_back({Step::kLine, pl.line});
      next = pl.line.number + 1;
    }
    // Dense lines whose bands need several buffers each.
    auto dense = [&](size_t bytes) {
      std::vector<Bytes> planes;
      for (const PlaneShape& shape : shapes) {
        Bytes data(bytes);
        for (uint8_t& b : data) {
          const auto levels = static_cast<unsigned>(shape.maxLevel) + 1u;
          const auto hi = static_cast<unsigned>(rng() % levels);
          const auto lo = static_cast<unsigned>(rng() % levels);
          b = static_cast<uint8_t>(hi << 4 | lo);
        }
        planes.push_back(data);
      }
      return planes;
    };
    if (page == 1) {
      steps.push_back({Step::kEndPage, std::nullopt});
      continue;
    }
    for (int n = 0; n < 24; ++n) {
      steps.push_back({Step::kLine, Line(next + n + (n == 12 ? 40 : 0), dense(1500), 2)});
    }
    // A line that completes the dense band before it, skips blank bands and
    // completes its own band at once: one call, two bands that need buffers.
    const int32_t height = settings.sequenceMode == 1 || settings.bandResolution == 300 ? 8 : 16;
    const int32_t last = steps.back().line->number;
    steps.push_back({Step::kLine, Line((last / height + 3) * height + height - 1, dense(6000), 2)});
    steps.push_back({Step::kEndPage, std::nullopt});
  }
  if (settings.sequenceMode == 1) steps.push_back({Step::kEndJob, std::nullopt});
  return steps;
}

// What the host does after a producing call ran out of memory: repeat it,
// go on with the next line, or make an empty producing step (OutputProduce
// and its acknowledgement) and then repeat it.
enum class AfterFailure { kRepeat, kGoOn, kEmptyStepThenRepeat };

struct JobRun {
  Bytes stream;
  std::vector<Bytes> outputs;  // per step
  long allocations = 0;
  int failedStep = -1;
  uint16_t failure = 0;
};

// Runs the script with allocation failAt (counted from the first page start)
// refused; omit names a line step that is not sent at all.
JobRun Play(const JobSettings& settings, const std::vector<Step>& steps, long failAt,
            AfterFailure after, int omit = -1) {
  JobRun run;
  {
    TestJob job(settings);
    EXPECT_TRUE(job.Ready());
    ResetBlockCounts();
    FailAllocation(failAt);
    OutputHandle* h = job.Handle();
    run.outputs.resize(steps.size());
    auto take = [&](size_t step, const OutputList* list) {
      run.outputs[step] = ListBytes(list);
      run.stream.insert(run.stream.end(), run.outputs[step].begin(), run.outputs[step].end());
      EXPECT_EQ(OutputComplete(h, 0), OUTPUT_OK);
    };
    for (size_t s = 0; s < steps.size(); ++s) {
      const Step& step = steps[s];
      if (static_cast<int>(s) == omit) continue;
      switch (step.kind) {
        case Step::kStartPage:
          EXPECT_EQ(job.StartPage(), OUTPUT_OK);
          break;
        case Step::kLine: {
          const LineInput input = step.line->Input();
          OutputList* list = nullptr;
          uint16_t status = OutputProduceTwo(h, &input, &list);
          if (status != OUTPUT_OK) {
            EXPECT_EQ(status, OUTPUT_NO_MEMORY);
            EXPECT_EQ(list, nullptr) << "a failed call handed back its list";
            run.failedStep = static_cast<int>(s);
            run.failure = status;
            if (after == AfterFailure::kGoOn) break;
            if (after == AfterFailure::kEmptyStepThenRepeat) {
              EXPECT_EQ(OutputProduce(h, 0, 0), OUTPUT_OK);
              EXPECT_EQ(OutputComplete(h, 0), OUTPUT_OK);
            }
            status = OutputProduceTwo(h, &input, &list);
            EXPECT_EQ(status, OUTPUT_OK);
          }
          if (status == OUTPUT_OK) take(s, list);
          break;
        }
        case Step::kEndPage:
        case Step::kEndJob: {
          OutputList* list = nullptr;
          uint16_t status;
          if (step.kind == Step::kEndPage && settings.sequenceMode == 1) {
            OutputResult* result = nullptr;
            status = OutputFormFeed(h, &result, 0);
            EXPECT_NE(result, nullptr);
            if (result != nullptr) list = ResultList(result);
          } else {
            status = OutputFlush(h, &list);
          }
          EXPECT_NE(list, nullptr);
          if (status != OUTPUT_OK) {
            EXPECT_EQ(status, OUTPUT_NO_MEMORY);
            EXPECT_EQ(ListCount(list), 0);
            run.failedStep = static_cast<int>(s);
            run.failure = status;
          }
          take(s, list);
          break;
        }
      }
    }
    run.allocations = AllocationCount();
    FailAllocation(0);
  }
  EXPECT_EQ(LiveBlocks(), 0);
  EXPECT_EQ(BadReleases(), 0);
  return run;
}

Bytes Without(const JobRun& reference, int step) {
  Bytes out;
  for (size_t s = 0; s < reference.outputs.size(); ++s) {
    if (static_cast<int>(s) == step) continue;
    out.insert(out.end(), reference.outputs[s].begin(), reference.outputs[s].end());
  }
  return out;
}

TEST(AllocationFailure, EveryAllocationOfAJobRefusedInTurn) {
  JobSettings mode0 = SevenPlanes(), mode0short = SevenPlanes(), mode1 = SevenPlanes();
  mode0short.bandResolution = 300;
  mode1.sequenceMode = 1;
  const uint32_t seed = 4242;
  for (const JobSettings& settings : {mode0, mode0short, mode1}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", mode " << settings.sequenceMode
                                      << ", resolution " << settings.bandResolution);
    const std::vector<Step> steps = Script(settings, seed);
    const JobRun reference = Play(settings, steps, 0, AfterFailure::kRepeat);
    ASSERT_EQ(reference.failedStep, -1);
    ASSERT_GT(reference.allocations, 0) << "the pages must need further buffers";

    int producingFailures = 0;
    for (long n = 1; n <= reference.allocations; ++n) {
      SCOPED_TRACE(::testing::Message() << "allocation " << n);
      const JobRun repeated = Play(settings, steps, n, AfterFailure::kRepeat);
      ASSERT_NE(repeated.failedStep, -1);
      const Step::Kind kind = steps[static_cast<size_t>(repeated.failedStep)].kind;
      SCOPED_TRACE(::testing::Message() << "failed at step " << repeated.failedStep);
      if (kind == Step::kLine) {
        ++producingFailures;
        EXPECT_TRUE(SameStream(repeated.stream, reference.stream));
        const JobRun afterEmptyStep = Play(settings, steps, n, AfterFailure::kEmptyStepThenRepeat);
        EXPECT_TRUE(SameStream(afterEmptyStep.stream, reference.stream));
        const JobRun goneOn = Play(settings, steps, n, AfterFailure::kGoOn);
        const JobRun neverSent = Play(settings, steps, 0, AfterFailure::kRepeat, goneOn.failedStep);
        EXPECT_TRUE(SameStream(goneOn.stream, neverSent.stream));
      } else {
        // The page's last band is lost, except at the last page of a mode 1
        // job: there the band is still in the store when the job's flush
        // comes, and is written there, before any other page starts.
        const bool lastPageOfMode1 =
            settings.sequenceMode == 1 && repeated.failedStep == static_cast<int>(steps.size()) - 2;
        EXPECT_TRUE(SameStream(repeated.stream, lastPageOfMode1
                                                    ? reference.stream
                                                    : Without(reference, repeated.failedStep)));
      }
    }
    EXPECT_GT(producingFailures, 0);
  }
}

}  // namespace
}  // namespace inkband::testing
