#include "document/page_list.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <utility>
#include <vector>

#include "base/host_error.h"

namespace inkband::host {

namespace {

constexpr long kOpenEnd = LONG_MAX;
// Ghostscript counts pages in an int.
constexpr long kMaxPage = INT_MAX;

[[noreturn]] void Refuse(std::string_view text) {
  throw HostError("page list '" + std::string(text) +
                  "': give pages from 1 and ranges, separated by commas, such as 1-3,7 or 2-");
}

long Page(std::string_view digits, std::string_view whole) {
  long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value < 1 ||
      value > kMaxPage) {
    Refuse(whole);
  }
  return value;
}

}  // namespace

std::string CanonicalPageList(std::string_view text) {
  std::vector<std::pair<long, long>> ranges;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view item = text.substr(start, comma - start);
    const size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      const long page = Page(item, text);
      ranges.emplace_back(page, page);
    } else {
      const long first = Page(item.substr(0, dash), text);
      const std::string_view rest = item.substr(dash + 1);
      const long last = rest.empty() ? kOpenEnd : Page(rest, text);
      if (last < first) Refuse(text);
      ranges.emplace_back(first, last);
    }
    start = comma + 1;
  }
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<long, long>> joined;
  for (const auto& r : ranges) {
    if (!joined.empty() &&
        (joined.back().second == kOpenEnd || r.first <= joined.back().second + 1)) {
      joined.back().second = std::max(joined.back().second, r.second);
    } else {
      joined.push_back(r);
    }
  }
  std::string out;
  for (const auto& [first, last] : joined) {
    if (!out.empty()) out += ',';
    out += std::to_string(first);
    if (last == kOpenEnd) {
      out += '-';
    } else if (last != first) {
      out += '-' + std::to_string(last);
    }
  }
  return out;
}

}  // namespace inkband::host
