#include "image/box_filter.h"

#include <algorithm>
#include <utility>

namespace inkband::host {

BoxFilter::BoxFilter(std::vector<std::pair<int, int>> columns, size_t channels)
    : columns_(std::move(columns)), channels_(channels), sums_(columns_.size() * channels, 0) {}

void BoxFilter::Add(const uint8_t* sourceRow) noexcept {
  for (size_t x = 0; x < columns_.size(); ++x) {
    const auto first = static_cast<size_t>(columns_[x].first);
    const auto last = static_cast<size_t>(columns_[x].second);
    for (size_t c = 0; c < channels_; ++c) {
      uint32_t sum = 0;
      for (size_t sx = first; sx < last; ++sx) sum += sourceRow[sx * channels_ + c];
      sums_[x * channels_ + c] += sum;
    }
  }
  ++rows_;
}

void BoxFilter::Finish(uint8_t* out) noexcept {
  for (size_t x = 0; x < columns_.size(); ++x) {
    const uint32_t n = rows_ * static_cast<uint32_t>(columns_[x].second - columns_[x].first);
    for (size_t c = 0; c < channels_; ++c) {
      const size_t i = x * channels_ + c;
      out[i] = static_cast<uint8_t>((sums_[i] + n / 2) / n);
    }
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  rows_ = 0;
}

}  // namespace inkband::host
