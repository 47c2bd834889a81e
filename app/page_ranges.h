// The pages a job prints, as its page-ranges attribute names them: every
// page when the client names none. PAPPL itself passes on a single range
// only; the application reads every range, for raster, PDF and images.
#pragma once

#include <pappl/pappl.h>

#include <string>
#include <utility>
#include <vector>

namespace inkband::app {

class PageRanges {
 public:
  // Every page.
  PageRanges() = default;
  // First and last page of each range, counted from 1, in ascending order.
  explicit PageRanges(std::vector<std::pair<int, int>> ranges) : ranges_(std::move(ranges)) {}

  bool everyPage() const noexcept { return ranges_.empty(); }
  bool Contains(int page) const noexcept;
  // Ghostscript's -sPageList value ("1-3,7"); empty for every page.
  std::string PageList() const;

 private:
  std::vector<std::pair<int, int>> ranges_;
};

// The job's page-ranges.
PageRanges PageRangesOf(pappl_job_t* job);

}  // namespace inkband::app
