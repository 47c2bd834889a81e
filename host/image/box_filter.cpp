#include "image/box_filter.h"

#include <algorithm>
#include <utility>

#include "encode/cpu_features.h"

#ifdef INKBAND_CPU_FEATURES_X86
#include <immintrin.h>
#endif

namespace inkband::host {

namespace {

// The mean of a box of area n is (sum + n / 2) / n, whose numerator is below
// 256 n. With m = floor(2^40 / n) + 1, (num * m) >> 40 is that quotient
// whenever num * (m - 2^40 / n) < 2^40 / n, which holds for num < 256 n when
// n < 2^16 (n^2 < 2^32); num * m stays below 2^64.
constexpr int kReciprocalShift = 40;
constexpr uint32_t kMaxReciprocalArea = 65535;
// The same in 32 bits: with a shift of 16 the quotient is exact for areas
// below 16 (256 n^2 < 2^16), and num * m < 256 * 15 * (2^16 + 1) < 2^32.
constexpr int kSmallShift = 16;
constexpr uint32_t kMaxSmallArea = 15;

// The means of small boxes, one multiplier per sample: a loop the compiler
// vectorises, built for AVX2 too (32-bit multiplies) where the CPU has it.
[[gnu::always_inline]] inline void SmallMeansBody(const uint32_t* sums, const uint32_t* half,
                                                  const uint32_t* multiplier, size_t n,
                                                  uint8_t* out) noexcept {
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<uint8_t>(((sums[i] + half[i]) * multiplier[i]) >> kSmallShift);
  }
}

void SmallMeansPortable(const uint32_t* sums, const uint32_t* half, const uint32_t* multiplier,
                        size_t n, uint8_t* out) noexcept {
  SmallMeansBody(sums, half, multiplier, n, out);
}

#ifdef INKBAND_CPU_FEATURES_X86
__attribute__((target("avx2"))) void SmallMeansAvx2(const uint32_t* sums, const uint32_t* half,
                                                    const uint32_t* multiplier, size_t n,
                                                    uint8_t* out) noexcept {
  SmallMeansBody(sums, half, multiplier, n, out);
}
#endif

void SmallMeans(const uint32_t* sums, const uint32_t* half, const uint32_t* multiplier, size_t n,
                uint8_t* out) noexcept {
#ifdef INKBAND_CPU_FEATURES_X86
  if (CpuHas(CpuFeature::kAvx2)) return SmallMeansAvx2(sums, half, multiplier, n, out);
#endif
  SmallMeansPortable(sums, half, multiplier, n, out);
}

// The vector sums: two blocks of eight samples a step, each block's source
// window (16 bytes) in one 128-bit lane, where a byte shuffle puts every box's
// first and second source sample into 16-bit sums.
constexpr size_t kBlockSamples = 8;
constexpr size_t kWindowBytes = 16;
constexpr uint8_t kNoSample = 0x80;  // a shuffle index that gives 0

#ifdef INKBAND_CPU_FEATURES_X86
// Starting (the output row's first source row) writes the sums instead of
// adding to them, so that they need no clearing between output rows.
template <bool Starting>
__attribute__((target("avx2"))) void AddWindowsAvx2(const uint8_t* row, const uint32_t* start,
                                                    const uint8_t* index, size_t pairs,
                                                    uint32_t* sums) noexcept {
  for (size_t p = 0; p < pairs; ++p) {
    const __m256i window = _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + start[2 * p]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + start[2 * p + 1])), 1);
    const uint8_t* at = index + 64 * p;
    const __m256i firsts =
        _mm256_shuffle_epi8(window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
    const __m256i seconds =
        _mm256_shuffle_epi8(window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)));
    const __m256i both = _mm256_add_epi16(firsts, seconds);
    auto* to = reinterpret_cast<__m256i*>(sums + 16 * p);
    __m256i low = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(both));
    __m256i high = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(both, 1));
    if constexpr (!Starting) {
      low = _mm256_add_epi32(_mm256_loadu_si256(to), low);
      high = _mm256_add_epi32(_mm256_loadu_si256(to + 1), high);
    }
    _mm256_storeu_si256(to, low);
    _mm256_storeu_si256(to + 1, high);
  }
}
#endif

}  // namespace

BoxFilter::BoxFilter(std::vector<std::pair<int, int>> columns, size_t channels)
    : channels_(channels), sums_(columns.size() * channels, 0) {
  first_.reserve(columns.size());
  width_.reserve(columns.size());
  for (const auto& [first, last] : columns) {
    first_.push_back(static_cast<uint32_t>(first));
    width_.push_back(static_cast<uint32_t>(last - first));
    widest_ = std::max(widest_, width_.back());
    unitColumns_ = unitColumns_ && last - first == 1;
  }
  size_t sourceColumns = 0;
  for (const auto& [first, last] : columns) {
    sourceColumns = std::max(sourceColumns, static_cast<size_t>(last));
  }
  PrepareWindows(sourceColumns * channels);
}

void BoxFilter::PrepareWindows(size_t sourceBytes) {
#ifdef INKBAND_CPU_FEATURES_X86
  const size_t c = channels_;
  const size_t pairs = sums_.size() / (2 * kBlockSamples);
  if (widest_ > 2 || pairs == 0 || sourceBytes < kWindowBytes || !CpuHas(CpuFeature::kAvx2)) {
    return;
  }
  std::vector<uint32_t> start(2 * pairs);
  std::vector<uint8_t> index(64 * pairs);
  for (size_t block = 0; block < 2 * pairs; ++block) {
    // The source bytes of the block's samples: each box's first column, and
    // its second where it has one.
    size_t low = sourceBytes, high = 0;
    for (size_t i = block * kBlockSamples; i < (block + 1) * kBlockSamples; ++i) {
      const size_t x = i / c, k = i % c;
      const size_t a = first_[x] * c + k;
      const size_t b = width_[x] == 2 ? a + c : a;
      low = std::min(low, a);
      high = std::max(high, b);
    }
    if (high - low >= kWindowBytes) return;
    // A window that would run past the row's end starts earlier instead.
    const size_t from = std::min(low, sourceBytes - kWindowBytes);
    start[block] = static_cast<uint32_t>(from);
    uint8_t* firsts = index.data() + 64 * (block / 2) + 16 * (block % 2);
    uint8_t* seconds = firsts + 32;
    for (size_t j = 0; j < kBlockSamples; ++j) {
      const size_t i = block * kBlockSamples + j;
      const size_t x = i / c, k = i % c;
      const size_t a = first_[x] * c + k;
      firsts[2 * j] = static_cast<uint8_t>(a - from);
      firsts[2 * j + 1] = kNoSample;
      seconds[2 * j] = width_[x] == 2 ? static_cast<uint8_t>(a + c - from) : kNoSample;
      seconds[2 * j + 1] = kNoSample;
    }
  }
  windowStart_ = std::move(start);
  windowIndex_ = std::move(index);
  windowSamples_ = 2 * pairs * kBlockSamples;
#else
  (void)sourceBytes;
#endif
}

void BoxFilter::AddSamplesFrom(const uint8_t* sourceRow, size_t from) noexcept {
  const size_t c = channels_;
  const uint32_t keep = rows_ == 0 ? 0 : ~0u;
  for (size_t i = from; i < sums_.size(); ++i) {
    const size_t x = i / c, k = i % c;
    const uint8_t* at = sourceRow + first_[x] * c + k;
    sums_[i] = (sums_[i] & keep) + at[0] + (width_[x] == 2 ? at[c] : 0u);
  }
}

template <size_t Channels>
void BoxFilter::AddFor(const uint8_t* sourceRow, size_t channels) noexcept {
  // Channels 0: the channel count is only known at run time.
  const size_t c = Channels != 0 ? Channels : channels;
  const size_t columns = first_.size();
  uint32_t* sums = sums_.data();
  if (unitColumns_) {
    for (size_t x = 0; x < columns; ++x) {
      const uint8_t* from = sourceRow + first_[x] * c;
      for (size_t k = 0; k < c; ++k) sums[x * c + k] += from[k];
    }
    return;
  }
  if (widest_ == 2) {
    // Boxes of one and two columns, without a branch: a box of one adds
    // its own pixel a second time, masked to nothing.
    for (size_t x = 0; x < columns; ++x) {
      const uint8_t* from = sourceRow + first_[x] * c;
      const uint8_t* second = from + (width_[x] - 1) * c;
      const uint32_t mask = 0u - (width_[x] - 1);
      for (size_t k = 0; k < c; ++k) sums[x * c + k] += from[k] + (second[k] & mask);
    }
    return;
  }
  for (size_t x = 0; x < columns; ++x) {
    const uint8_t* from = sourceRow + first_[x] * c;
    const size_t width = width_[x];
    uint32_t sum[Channels != 0 ? Channels : 1] = {};
    if constexpr (Channels != 0) {
      for (size_t sx = 0; sx < width; ++sx) {
        for (size_t k = 0; k < c; ++k) sum[k] += from[sx * c + k];
      }
      for (size_t k = 0; k < c; ++k) sums[x * c + k] += sum[k];
    } else {
      for (size_t k = 0; k < c; ++k) {
        uint32_t s = 0;
        for (size_t sx = 0; sx < width; ++sx) s += from[sx * c + k];
        sums[x * c + k] += s;
      }
    }
  }
}

void BoxFilter::Add(const uint8_t* sourceRow) noexcept {
#ifdef INKBAND_CPU_FEATURES_X86
  if (windowSamples_ != 0) {
    const size_t pairs = windowSamples_ / (2 * kBlockSamples);
    if (rows_ == 0) {
      AddWindowsAvx2<true>(sourceRow, windowStart_.data(), windowIndex_.data(), pairs,
                           sums_.data());
    } else {
      AddWindowsAvx2<false>(sourceRow, windowStart_.data(), windowIndex_.data(), pairs,
                            sums_.data());
    }
    AddSamplesFrom(sourceRow, windowSamples_);
    ++rows_;
    return;
  }
#endif
  switch (channels_) {
    case 1:
      AddFor<1>(sourceRow, 1);
      break;
    case 3:
      AddFor<3>(sourceRow, 3);
      break;
    case 4:
      AddFor<4>(sourceRow, 4);
      break;
    default:
      AddFor<0>(sourceRow, channels_);
      break;
  }
  ++rows_;
}

void BoxFilter::PrepareReciprocals() {
  if (reciprocalRows_ == rows_) return;
  reciprocalRows_ = rows_;
  multiplier_.assign(widest_ + 1, 0);
  half_.assign(widest_ + 1, 0);
  for (uint32_t w = 1; w <= widest_; ++w) {
    const uint64_t area = uint64_t{rows_} * w;
    half_[w] = static_cast<uint32_t>(area / 2);
    if (area <= kMaxReciprocalArea) multiplier_[w] = (uint64_t{1} << kReciprocalShift) / area + 1;
  }
}

void BoxFilter::PrepareSmallReciprocals() {
  if (sampleMultiplier_.size() <= rows_) {
    sampleMultiplier_.resize(rows_ + 1);
    sampleHalf_.resize(rows_ + 1);
  }
  std::vector<uint32_t>& multiplier = sampleMultiplier_[rows_];
  std::vector<uint32_t>& half = sampleHalf_[rows_];
  if (!multiplier.empty()) return;
  const size_t c = channels_;
  multiplier.resize(sums_.size());
  half.resize(sums_.size());
  for (size_t x = 0; x < first_.size(); ++x) {
    const uint32_t area = rows_ * width_[x];
    for (size_t k = 0; k < c; ++k) {
      multiplier[x * c + k] = (uint32_t{1} << kSmallShift) / area + 1;
      half[x * c + k] = area / 2;
    }
  }
}

void BoxFilter::Finish(uint8_t* out) noexcept {
  const size_t columns = first_.size();
  const size_t c = channels_;
  if (unitColumns_ && rows_ == 1) {
    // Boxes of one pixel: the means are the samples.
    for (size_t i = 0; i < sums_.size(); ++i) out[i] = static_cast<uint8_t>(sums_[i]);
  } else if (rows_ > 0 && uint64_t{rows_} * widest_ <= kMaxSmallArea) {
    // Small boxes, as when fitting a page to a slightly smaller area: one
    // multiplier and half area per sample, in 32 bits.
    PrepareSmallReciprocals();
    SmallMeans(sums_.data(), sampleHalf_[rows_].data(), sampleMultiplier_[rows_].data(),
               sums_.size(), out);
  } else if (rows_ > 0) {
    PrepareReciprocals();
    for (size_t x = 0; x < columns; ++x) {
      const uint32_t width = width_[x];
      const uint64_t m = multiplier_[width];
      const uint32_t half = half_[width];
      const uint32_t* sums = sums_.data() + x * c;
      if (m != 0) {
        for (size_t k = 0; k < c; ++k) {
          out[x * c + k] = static_cast<uint8_t>(((sums[k] + half) * m) >> kReciprocalShift);
        }
      } else {
        const uint32_t area = rows_ * width;
        for (size_t k = 0; k < c; ++k) {
          out[x * c + k] = static_cast<uint8_t>((sums[k] + half) / area);
        }
      }
    }
  }
  // The vector sums start afresh with the next row added.
  if (windowSamples_ == 0) std::fill(sums_.begin(), sums_.end(), 0);
  rows_ = 0;
}

}  // namespace inkband::host
