// Every allocation of a job refused in turn. For each scripted job a
// reference run counts its K allocations; then for every N from 1 to K the
// job runs once with only allocation N refused (the host repeats the failed
// call) and once with allocation N and every later one refused (the host
// gives up and closes). A failure must be reported exactly by the call whose
// allocation was refused, with that call's failure result; nothing may stay
// allocated after close; and a host that repeats the failed call receives
// the reference stream byte for byte, except the last band of a page whose
// end failed, which the host is told it does not get.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/instrumented_blocks.h"
#include "support/scripted_job.h"
#include "support/test_host.h"

namespace inkband::reliability {
namespace {

namespace blocks = inkband::testing;

// "OutputProduceTwo page 2 line 7" -> "OutputProduceTwo".
std::string CallKind(const std::string& name) { return name.substr(0, name.find(' ')); }

bool IsPageEnd(const std::string& name) {
  return name.rfind("OutputFlush page", 0) == 0 || name.rfind("OutputFormFeed page", 0) == 0;
}

// The stream a retrying host must receive when the page ends named in lost
// failed: the reference without those calls' output. In mode 1 the last
// page's band that a failed form feed left behind is written by the job's
// final flush, in the same place of the stream, so it is not lost.
std::vector<uint8_t> ExpectedStream(const ScriptJob& job, const JobRun& reference,
                                    const JobRun& run) {
  std::vector<std::string> lost;
  const std::string lastPage = "OutputFormFeed page " + std::to_string(job.pages.size());
  for (const CallRecord& call : run.calls) {
    if (IsPageEnd(call.name) && call.result == OUTPUT_NO_MEMORY &&
        !(job.modeOne && call.name == lastPage)) {
      lost.push_back(call.name);
    }
  }
  std::vector<uint8_t> stream;
  for (const CallRecord& call : reference.calls) {
    bool skip = false;
    for (const std::string& name : lost) skip = skip || name == call.name;
    if (!skip) stream.insert(stream.end(), call.output.begin(), call.output.end());
  }
  return stream;
}

const std::vector<ScriptJob>& Jobs() {
  static const std::vector<ScriptJob> jobs = SweepJobs();
  return jobs;
}

class AllocationSweep : public ::testing::TestWithParam<int> {};

TEST_P(AllocationSweep, EveryAllocationFailsInTurn) {
  const ScriptJob& job = Jobs()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(job.name);

  blocks::BlockScope scope;
  const JobRun reference = RunJob(job, OnFailure::kRetry);
  const long k = blocks::AllocationCount();
  ASSERT_EQ(reference.problem, "");
  ASSERT_FALSE(reference.gaveUp);
  ASSERT_EQ(blocks::LiveBlocks(), 0);
  ASSERT_GT(k, 0);
  long most = 0;
  for (const CallRecord& call : reference.calls) most = std::max(most, call.allocations);
  std::printf("%s: %ld allocations, at most %ld in one call\n", job.name.c_str(), k, most);

  long retried = 0, abandoned = 0;
  std::map<std::string, long> failedCalls;
  for (long n = 1; n <= k; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(k));
    {
      blocks::ResetBlockCounts();
      blocks::FailAllocation(n);
      const JobRun run = RunJob(job, OnFailure::kRetry);
      blocks::FailAllocation(0);
      EXPECT_EQ(run.problem, "");
      EXPECT_EQ(blocks::RefusedCount(), 1);
      EXPECT_EQ(blocks::LiveBlocks(), 0);
      EXPECT_EQ(blocks::BadReleases(), 0);
      EXPECT_FALSE(run.gaveUp);
      const std::vector<uint8_t> expected = ExpectedStream(job, reference, run);
      EXPECT_EQ(run.stream.size(), expected.size());
      EXPECT_TRUE(run.stream == expected) << "the stream differs from the reference";
      if (blocks::RefusedCount() == 1 && run.problem.empty()) ++retried;
      for (const CallRecord& call : run.calls) {
        if (call.refusedAllocation) ++failedCalls[CallKind(call.name)];
      }
    }
    {
      blocks::ResetBlockCounts();
      blocks::FailAllocation(n, true);
      const JobRun run = RunJob(job, OnFailure::kGiveUp);
      blocks::FailAllocation(0);
      EXPECT_EQ(run.problem, "");
      EXPECT_TRUE(run.gaveUp);
      EXPECT_EQ(blocks::LiveBlocks(), 0);
      EXPECT_EQ(blocks::BadReleases(), 0);
      // Up to the failure the host saw exactly what the reference saw.
      ASSERT_FALSE(run.calls.empty());
      const size_t failed = run.calls.size() - 2;  // the failing call, then OutputClose
      for (size_t i = 0; i < failed && i < reference.calls.size(); ++i) {
        EXPECT_EQ(run.calls[i].name, reference.calls[i].name);
        EXPECT_EQ(run.calls[i].result, reference.calls[i].result) << run.calls[i].name;
        EXPECT_TRUE(run.calls[i].output == reference.calls[i].output) << run.calls[i].name;
      }
      if (blocks::RefusedCount() >= 1 && run.problem.empty() && run.gaveUp) ++abandoned;
    }
    if (::testing::Test::HasFailure()) break;
  }
  std::printf(
      "%s: allocation failure points: %ld of %ld (host retries), %ld of %ld (host gives up)\n",
      job.name.c_str(), retried, k, abandoned, k);
  for (const auto& [call, count] : failedCalls) std::printf("  %ld in %s\n", count, call.c_str());
  EXPECT_EQ(retried, k);
  EXPECT_EQ(abandoned, k);
}

// The jobs are built so that every call that can fail for lack of memory
// does so somewhere in the sweep; a job list trimmed too far fails here.
TEST(AllocationSweepJobs, ReachEveryCallThatAllocates) {
  blocks::BlockScope scope;
  std::map<std::string, long> allocating;
  long most = 0;
  for (const ScriptJob& job : Jobs()) {
    const JobRun run = RunJob(job, OnFailure::kRetry);
    ASSERT_EQ(run.problem, "") << job.name;
    for (const CallRecord& call : run.calls) {
      if (call.allocations > 0) allocating[CallKind(call.name)] += call.allocations;
      most = std::max(most, call.allocations);
      // A page end that is not the job's last, in mode 1, loses its band.
      if (job.modeOne && call.name == "OutputFormFeed page 1" && call.allocations > 0)
        allocating["OutputFormFeed of a page before the last"] += call.allocations;
    }
  }
  for (const char* call : {"OutputOpen", "OutputInitTwo", "OutputProduceTwo", "OutputFlush",
                           "OutputFormFeed", "OutputFormFeed of a page before the last"}) {
    EXPECT_GT(allocating[call], 0) << call;
  }
  // One call whose chain outgrows the 16 list entries that a job starts with
  // (two allocations per further buffer).
  EXPECT_GT(most, 2 * 16);
}

INSTANTIATE_TEST_SUITE_P(Jobs, AllocationSweep,
                         ::testing::Range(0, static_cast<int>(Jobs().size())),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return inkband::testing::TestName(
                               Jobs()[static_cast<size_t>(param.param)].name);
                         });

}  // namespace
}  // namespace inkband::reliability
