#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inkband::host {

// Averages boxes of source pixels into one output row: output column x
// covers source columns [first[x], last[x]) of every row added since the
// last Finish, and takes their mean, rounded to the nearest value. Shrinking
// previews and scaling rows to a width both average this way.
class BoxFilter {
 public:
  // columns[x] = {first, last}: the source columns of output column x, never
  // empty; channels samples a pixel.
  BoxFilter(std::vector<std::pair<int, int>> columns, size_t channels);

  // Adds one source row to the boxes of the output row being built.
  void Add(const uint8_t* sourceRow) noexcept;
  // Writes the output row, the means of the rows added, and starts the next.
  void Finish(uint8_t* out) noexcept;

 private:
  std::vector<std::pair<int, int>> columns_;
  size_t channels_;
  std::vector<uint32_t> sums_;
  uint32_t rows_ = 0;
};

}  // namespace inkband::host
