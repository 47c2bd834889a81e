// Eight print jobs of the host pipeline on eight threads at once, each also
// halftoning on threads of its own, against the same jobs run one after
// another on one thread each: a job's stream must depend neither on other
// jobs nor on its halftoning threads. Under ThreadSanitizer (the tsan
// preset) the ring of rows shared by a job's caller and its workers, and
// anything two jobs share, show up as races.
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/pipeline_host.h"

namespace inkband::host::testing {
namespace {

struct HostJob {
  JobCase settings;
  std::vector<RasterImage> pages;
  int threads;
};

std::vector<HostJob> MakeJobs() {
  const JobCase kinds[] = {
      {"six planes of six levels", 410, 16, 0},
      {"seven planes, seventh filled", 410, 26, 0, false, 0, 600, false, true},
      {"five-level dots, mode 1", 410, 29, 15, false, 1},
      {"four planes of one bit", 410, 7, 15},
      {"grey, one bit", 410, 7, 15, true},
  };
  std::vector<HostJob> jobs;
  for (int j = 0; j < 8; ++j) {
    HostJob job{kinds[j % 5], {}, 2 + j % 3};
    // Pages taller than the ring of rows in flight, of different widths.
    job.pages.push_back(ColourField(160 + 17 * j, 300));
    job.pages.push_back(j % 2 == 0 ? GreyRamp(97, 40) : EdgeDots(131, 45));
    jobs.push_back(std::move(job));
  }
  return jobs;
}

std::vector<uint8_t> PrintJobOf(const HostJob& job, int threads) {
  VectorSink sink;
  PipelineOptions options;
  options.fillSeventh = job.settings.fillSeventh;
  options.threads = threads;
  PrintJob print(SettingsOf(job.settings), sink, options);
  for (const RasterImage& page : job.pages) print.PrintPage(page);
  print.Finish();
  return std::move(sink.bytes);
}

TEST(HostPipelineJobs, EightJobsOnEightThreadsGiveTheStreamsOfOneThread) {
  const std::vector<HostJob> jobs = MakeJobs();
  std::vector<std::vector<uint8_t>> alone;
  for (const HostJob& job : jobs) alone.push_back(PrintJobOf(job, 1));
  std::vector<std::vector<uint8_t>> together(jobs.size());
  std::latch start(static_cast<std::ptrdiff_t>(jobs.size()));
  std::vector<std::thread> threads;
  for (size_t j = 0; j < jobs.size(); ++j) {
    threads.emplace_back([&, j] {
      start.arrive_and_wait();
      together[j] = PrintJobOf(jobs[j], jobs[j].threads);
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t j = 0; j < jobs.size(); ++j) {
    EXPECT_FALSE(alone[j].empty()) << "job " << j;
    EXPECT_TRUE(together[j] == alone[j]) << "job " << j << " (" << jobs[j].settings.name << ")";
  }
}

}  // namespace
}  // namespace inkband::host::testing
