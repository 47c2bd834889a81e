/*
 * Reads a job's page ranges, tests pages against them and spells them for Ghostscript; an empty
 * list stands for every page throughout.
 */
#include "page_ranges.h"

#include <climits>

namespace inkband::app {

bool PageRanges::Contains(int page) const noexcept {
  if (ranges_.empty()) return true;
  for (const auto& [first, last] : ranges_) {
    if (page >= first && page <= last) return true;
  }
  return false;
}

// The ranges 1 to 3, 7 to 7 and 9 to INT_MAX give "1-3,7,9-".
std::string PageRanges::PageList() const {
  std::string out;
  for (const auto& [first, last] : ranges_) {
    if (!out.empty()) out += ',';
    out += std::to_string(first);
    // Ghostscript's open range ("5-") for one that runs to the last page.
    if (last == INT_MAX) {
      out += '-';
    } else if (last != first) {
      out += '-' + std::to_string(last);
    }
  }
  return out;
}

PageRanges PageRangesOf(pappl_job_t* job) {
  ipp_attribute_t* attr = papplJobGetAttribute(job, "page-ranges");
  // An absent attribute, or one that does not hold ranges, selects the whole document rather than
  // no pages.
  if (attr == nullptr || ippGetValueTag(attr) != IPP_TAG_RANGE) return PageRanges();
  std::vector<std::pair<int, int>> ranges;
  for (int i = 0; i < ippGetCount(attr); ++i) {
    int last = 0;
    const int first = ippGetRange(attr, i, &last);
    ranges.emplace_back(first, last);
  }
  return PageRanges(std::move(ranges));
}

}  // namespace inkband::app
