// Eight jobs on eight threads through the exported calls at once, each with
// its own settings and page, against the same jobs run one after another:
// a job's stream must not depend on what other threads do in the library.
// Under ThreadSanitizer (the tsan preset) any shared state that two jobs
// write shows up as a race.
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/random_page.h"
#include "support/test_host.h"

namespace inkband::testing {
namespace {

struct JobPlan {
  JobSettings settings;
  std::vector<std::vector<PageLine>> pages;
};

// Settings of every packing kind, each job with pages from its own seed;
// some lines thousands of bytes wide, so that the vector paths run.
std::vector<JobPlan> MakePlans(uint32_t seed) {
  const JobSettings kinds[] = {OnePlane(), FourMonoPlanes(), SevenPlanes(), FiveLevelPlanes(),
                               SixPlanes()};
  std::vector<JobPlan> plans;
  for (uint32_t job = 0; job < 8; ++job) {
    std::mt19937 rng(seed + job);
    JobPlan plan;
    plan.settings = kinds[job % std::size(kinds)];
    plan.settings.sequenceMode = static_cast<int16_t>(job % 2);
    const std::vector<PlaneShape> shapes = ShapesOf(plan.settings);
    for (int page = 0; page < 2; ++page) plan.pages.push_back(RandomPage(rng, shapes, 120, true));
    plans.push_back(std::move(plan));
  }
  return plans;
}

// The whole job: set-up, every page, the job's end. The stream, or empty
// with a note in failure when a call refused.
Bytes RunJob(const JobPlan& plan, std::string& failure) {
  TestJob job(plan.settings);
  if (!job.Ready()) {
    failure = "set-up refused";
    return {};
  }
  for (const std::vector<PageLine>& page : plan.pages) {
    if (job.StartPage() != OUTPUT_OK) {
      failure = "page start refused";
      return {};
    }
    for (const PageLine& line : page) {
      if (job.Send(line.line) != OUTPUT_OK) {
        failure = "line " + std::to_string(line.line.number) + " refused";
        return {};
      }
    }
    if (job.EndPage() != OUTPUT_OK) {
      failure = "page end refused";
      return {};
    }
  }
  if (plan.settings.sequenceMode == 1 && job.EndJob() != OUTPUT_OK) {
    failure = "job end refused";
    return {};
  }
  return job.Stream();
}

TEST(ParallelJobs, EightThreadsGiveEachJobItsOwnStream) {
  const uint32_t seed = 0x7a11e1;
  const std::vector<JobPlan> plans = MakePlans(seed);

  std::vector<Bytes> alone(plans.size());
  for (size_t i = 0; i < plans.size(); ++i) {
    std::string failure;
    alone[i] = RunJob(plans[i], failure);
    ASSERT_TRUE(failure.empty()) << "job " << i << " alone: " << failure;
    ASSERT_FALSE(alone[i].empty()) << "job " << i;
  }

  // Twice over, so that contexts opened after others closed are covered too.
  for (int round = 0; round < 2; ++round) {
    std::vector<Bytes> together(plans.size());
    std::vector<std::string> failures(plans.size());
    std::latch start(static_cast<std::ptrdiff_t>(plans.size()));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < plans.size(); ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        together[i] = RunJob(plans[i], failures[i]);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < plans.size(); ++i) {
      EXPECT_TRUE(failures[i].empty()) << "job " << i << ": " << failures[i];
      EXPECT_TRUE(SameStream(together[i], alone[i]))
          << "job " << i << " round " << round << " (seed " << seed << ")";
    }
  }
}

}  // namespace
}  // namespace inkband::testing
