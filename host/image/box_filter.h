#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inkband::host {

// Averages boxes of source pixels into one output row: output column x
// covers source columns [first[x], last[x]) of every row added since the
// last Finish, and takes their mean, rounded to the nearest value. Shrinking
// previews and scaling rows to a width both average this way.
//
// The sums run in a loop per channel count (1, 3 and 4 samples a pixel, and
// one for any other), with boxes one column wide summed without an inner
// loop. Where every box is one or two columns wide and each eight output
// samples draw on at most 16 neighbouring source bytes (one channel scaled
// by 0.5 or more, for example), an AVX2 loop fetches them with byte
// shuffles, sixteen samples a step, on CPUs that have it. The means are taken by multiplying with a
// reciprocal of each box's area, which gives exactly the rounded quotient for areas below 65536
// (see Finish); larger areas divide.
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
  template <size_t Channels>
  void AddFor(const uint8_t* sourceRow, size_t channels) noexcept;
  // The reciprocals of every box width at the current row count.
  void PrepareReciprocals();
  // Those of small boxes, one per sample, at the current row count.
  void PrepareSmallReciprocals();
  // The shuffle windows of the vector sums, when every block of eight
  // samples fits one; sourceBytes is the source row's length in bytes.
  void PrepareWindows(size_t sourceBytes);
  // The samples from `from` on, one at a time.
  void AddSamplesFrom(const uint8_t* sourceRow, size_t from) noexcept;

  std::vector<uint32_t> first_;  // each output column's first source column
  std::vector<uint32_t> width_;  // and how many it covers
  uint32_t widest_ = 1;
  bool unitColumns_ = true;  // every box one column wide
  size_t channels_;
  std::vector<uint32_t> sums_;
  // For each pair of blocks of eight samples: the two windows' first source
  // bytes, and 64 shuffle indices (first and second column of each box, one
  // index and one 0x80 per 16-bit sum); none when the windows do not fit.
  std::vector<uint32_t> windowStart_;
  std::vector<uint8_t> windowIndex_;
  size_t windowSamples_ = 0;  // the samples the vector loop sums
  uint32_t rows_ = 0;
  // For box width w at reciprocalRows_ rows: multiplier and half the area,
  // or multiplier 0 where the area is too large and is divided by.
  uint32_t reciprocalRows_ = 0;
  std::vector<uint64_t> multiplier_;
  std::vector<uint32_t> half_;
  // Per sample, for boxes of areas up to 15: [rows added][sample].
  std::vector<std::vector<uint32_t>> sampleMultiplier_;
  std::vector<std::vector<uint32_t>> sampleHalf_;
};

}  // namespace inkband::host
