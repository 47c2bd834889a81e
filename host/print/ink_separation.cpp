#include "print/ink_separation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace inkband::host {

InkSeparator::InkSeparator(const JobLayout& layout, bool greyOnly, bool fillSeventh)
    : planeCount_(layout.planeCount),
      kOnly_(greyOnly || layout.planeCount < 4),
      lightInks_(layout.planeCount >= 6),
      red_(layout.planeCount >= 7 && fillSeventh) {
  for (int p = 0; p < planeCount_; ++p) {
    const char ink = layout.planes[static_cast<size_t>(p)].ink;
    used_[p] = kOnly_ ? ink == 'K' : (ink != 'R' || red_);
  }
}

namespace {

// The ink sets a colour separation writes.
enum class Inks { kFour, kSixLight, kSevenEmpty, kSevenRed };

// Quotient of integers below 2^24 whose quotient is below 2^16: exact in
// single precision after truncation (see the header).
[[gnu::always_inline]] inline int32_t Quotient(int32_t num, int32_t den) {
  return static_cast<int32_t>(static_cast<float>(num) / static_cast<float>(den));
}

// Darkness of a colour for K-only printing: 255 minus its luminance.
[[gnu::always_inline]] inline int32_t Darkness(int32_t r, int32_t g, int32_t b) {
  return 255 - Quotient(299 * r + 587 * g + 114 * b + 500, 1000);
}

// Splits a coverage into dark and light ink with dark + light / 3 = v.
[[gnu::always_inline]] inline void SplitLight(int32_t v, uint8_t& dark, uint8_t& light) {
  // 255 / kLightInkDensity is exactly 3.
  const int32_t d =
      Quotient((v - kLightInkDensity) * 255 + (255 - kLightInkDensity) / 2, 255 - kLightInkDensity);
  const bool lightOnly = v <= kLightInkDensity;
  dark = static_cast<uint8_t>(lightOnly ? 0 : d);
  light = static_cast<uint8_t>(lightOnly ? v * 3 : 255 - d);
}

// The K ink of a pixel when printing with K alone.
template <PixelFormat F>
[[gnu::always_inline]] inline int32_t KOnly(const uint8_t* px) {
  if constexpr (F == PixelFormat::kGrey) {
    return 255 - px[0];
  } else if constexpr (F == PixelFormat::kRgb) {
    return Darkness(px[0], px[1], px[2]);
  } else {
    // The RGB the CMYK inks would give on paper, then its darkness.
    const int32_t rest = 255 - px[3];
    return Darkness(Quotient((255 - px[0]) * rest, 255), Quotient((255 - px[1]) * rest, 255),
                    Quotient((255 - px[2]) * rest, 255));
  }
}

template <PixelFormat F>
[[gnu::always_inline]] inline void KOnlyBody(const uint8_t* __restrict row, int width,
                                             uint8_t* __restrict k) {
  constexpr int channels = Channels(F);
  for (int x = 0; x < width; ++x) {
    k[x] = static_cast<uint8_t>(KOnly<F>(row + static_cast<ptrdiff_t>(x) * channels));
  }
}

// The planes never overlap each other or the row: restrict lets the
// compiler vectorise without checking.
template <PixelFormat F, Inks I>
[[gnu::always_inline]] inline void ColourLoop(const uint8_t* __restrict row, int width,
                                              uint8_t* __restrict c0, uint8_t* __restrict c1,
                                              uint8_t* __restrict c2, uint8_t* __restrict c3,
                                              uint8_t* __restrict c4, uint8_t* __restrict c5,
                                              uint8_t* __restrict c6) {
  constexpr int channels = Channels(F);
  for (int x = 0; x < width; ++x) {
    const uint8_t* px = row + static_cast<ptrdiff_t>(x) * channels;
    int32_t c, m, y, k;
    if constexpr (F == PixelFormat::kGrey) {
      c = m = y = 0;
      k = 255 - px[0];
    } else if constexpr (F == PixelFormat::kRgb) {
      // Complete grey component replacement; for black (rest 0) every
      // numerator is 0, so the divisor 1 stands in without changing a thing.
      const int32_t ic = 255 - px[0], im = 255 - px[1], iy = 255 - px[2];
      k = std::min(ic, std::min(im, iy));
      const int32_t rest = 255 - k;
      const int32_t den = std::max(rest, 1);
      c = Quotient((ic - k) * 255 + rest / 2, den);
      m = Quotient((im - k) * 255 + rest / 2, den);
      y = Quotient((iy - k) * 255 + rest / 2, den);
    } else {
      c = px[0];
      m = px[1];
      y = px[2];
      k = px[3];
    }
    int32_t red = 0;
    if constexpr (I == Inks::kSevenRed) {
      red = std::min(m, y);
      m -= red;
      y -= red;
    }
    c2[x] = static_cast<uint8_t>(y);
    c3[x] = static_cast<uint8_t>(k);
    if constexpr (I == Inks::kFour) {
      c0[x] = static_cast<uint8_t>(c);
      c1[x] = static_cast<uint8_t>(m);
    } else {
      SplitLight(c, c0[x], c4[x]);
      SplitLight(m, c1[x], c5[x]);
    }
    if constexpr (I == Inks::kSevenRed || I == Inks::kSevenEmpty) c6[x] = static_cast<uint8_t>(red);
  }
}

template <PixelFormat F, Inks I>
[[gnu::always_inline]] inline void ColourBody(const uint8_t* row, int width,
                                              uint8_t* const* coverage) {
  const bool six = I != Inks::kFour;
  const bool seven = I == Inks::kSevenRed || I == Inks::kSevenEmpty;
  ColourLoop<F, I>(row, width, coverage[0], coverage[1], coverage[2], coverage[3],
                   six ? coverage[4] : nullptr, six ? coverage[5] : nullptr,
                   seven ? coverage[6] : nullptr);
}

// Every format and ink set for one path, compiled with the path's settings.
struct Job {
  const uint8_t* row;
  PixelFormat format;
  int width;
  bool kOnly;
  Inks inks;
  uint8_t* k;  // K-only: the plane to write
  uint8_t* const* coverage;
};

template <PixelFormat F>
[[gnu::always_inline]] inline void ColourFor(const Job& j) {
  switch (j.inks) {
    case Inks::kFour:
      return ColourBody<F, Inks::kFour>(j.row, j.width, j.coverage);
    case Inks::kSixLight:
      return ColourBody<F, Inks::kSixLight>(j.row, j.width, j.coverage);
    case Inks::kSevenEmpty:
      return ColourBody<F, Inks::kSevenEmpty>(j.row, j.width, j.coverage);
    case Inks::kSevenRed:
      return ColourBody<F, Inks::kSevenRed>(j.row, j.width, j.coverage);
  }
}

[[gnu::always_inline]] inline void SeparateBody(const Job& j) {
  switch (j.format) {
    case PixelFormat::kGrey:
      return j.kOnly ? KOnlyBody<PixelFormat::kGrey>(j.row, j.width, j.k)
                     : ColourFor<PixelFormat::kGrey>(j);
    case PixelFormat::kRgb:
      return j.kOnly ? KOnlyBody<PixelFormat::kRgb>(j.row, j.width, j.k)
                     : ColourFor<PixelFormat::kRgb>(j);
    case PixelFormat::kCmyk:
      return j.kOnly ? KOnlyBody<PixelFormat::kCmyk>(j.row, j.width, j.k)
                     : ColourFor<PixelFormat::kCmyk>(j);
  }
}

void SeparatePortable(const Job& j) { SeparateBody(j); }
#ifdef INKBAND_HOST_X86_PATHS
INKBAND_TARGET_AVX2 void SeparateAvx2(const Job& j) { SeparateBody(j); }
INKBAND_TARGET_AVX512 void SeparateAvx512(const Job& j) { SeparateBody(j); }
#endif

// Pixels looked at together for white stretches.
constexpr int kWhiteBlock = 32;

// Whether a pixel is white: 255 in every channel of grey and RGB, 0 in
// every channel of CMYK.
[[gnu::always_inline]] inline bool WhitePixel(const uint8_t* px, PixelFormat format) {
  switch (format) {
    case PixelFormat::kGrey:
      return px[0] == 255;
    case PixelFormat::kRgb:
      return (px[0] & px[1] & px[2]) == 255;
    case PixelFormat::kCmyk:
      return (px[0] | px[1] | px[2] | px[3]) == 0;
  }
  return false;
}

// Whether the n pixels at px, the first of them white, are all white.
bool WhiteAfterFirst(const uint8_t* px, PixelFormat format, int n) {
  const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(Channels(format));
  if (format == PixelFormat::kCmyk) {
    uint8_t any = 0;
    for (size_t i = 0; i < bytes; ++i) any |= px[i];
    return any == 0;
  }
  uint8_t all = 255;
  for (size_t i = 0; i < bytes; ++i) all &= px[i];
  return all == 255;
}

void SeparateSpan(const Job& job, HostVectorPath path) {
#ifdef INKBAND_HOST_X86_PATHS
  if (path == HostVectorPath::kAvx512) {
    SeparateAvx512(job);
  } else if (path == HostVectorPath::kAvx2) {
    SeparateAvx2(job);
  } else {
    SeparatePortable(job);
  }
#else
  (void)path;
  SeparatePortable(job);
#endif
}

}  // namespace

void InkSeparator::Separate(const uint8_t* row, PixelFormat format, int width,
                            uint8_t* const* coverage, HostVectorPath path) const {
  Job job{row, format, width, kOnly_, Inks::kFour, nullptr, coverage};
  if (kOnly_) {
    // The K ink goes to every plane that takes it, nothing to the others.
    for (int p = 0; p < planeCount_; ++p) {
      if (used_[p] && job.k == nullptr) job.k = coverage[p];
    }
    for (int p = 0; p < planeCount_; ++p) {
      if (!used_[p]) std::memset(coverage[p], 0, static_cast<size_t>(width));
    }
    if (job.k == nullptr) return;
  } else {
    job.inks = !lightInks_       ? Inks::kFour
               : planeCount_ < 7 ? Inks::kSixLight
               : red_            ? Inks::kSevenRed
                                 : Inks::kSevenEmpty;
  }
  // The planes the separation writes: K alone, or the ink set's planes.
  const int written = kOnly_                        ? 0
                      : job.inks == Inks::kFour     ? 4
                      : job.inks == Inks::kSixLight ? 6
                                                    : 7;
  // A white pixel gives no ink in any plane (every quotient of its colour is
  // 0), so white stretches are filled with zeros and only the rest is
  // separated.
  const int channels = Channels(format);
  auto separate = [&](int from, int to) {
    uint8_t* shifted[OUTPUT_MAX_PLANES] = {};
    for (int p = 0; p < written; ++p) shifted[p] = coverage[p] + from;
    Job span = job;
    span.row = row + static_cast<ptrdiff_t>(from) * channels;
    span.width = to - from;
    span.coverage = shifted;
    if (kOnly_) span.k = job.k + from;
    SeparateSpan(span, path);
  };
  auto clear = [&](int from, int to) {
    const size_t n = static_cast<size_t>(to - from);
    if (kOnly_) std::memset(job.k + from, 0, n);
    for (int p = 0; p < written; ++p) std::memset(coverage[p] + from, 0, n);
  };
  // Blocks are white when their first pixel is (one test per block of a
  // photograph) and then all the rest. Grey rows are not looked at: their
  // separation costs less than the look.
  const bool skipWhite = format != PixelFormat::kGrey;
  auto whiteBlock = [&](int x) {
    const uint8_t* px = row + static_cast<ptrdiff_t>(x) * channels;
    return WhitePixel(px, format) && WhiteAfterFirst(px, format, std::min(kWhiteBlock, width - x));
  };
  int pending = 0;  // start of the pixels not yet separated or cleared
  for (int x = 0; skipWhite && x < width; x += kWhiteBlock) {
    if (!whiteBlock(x)) continue;
    int end = std::min(x + kWhiteBlock, width);
    while (end < width && whiteBlock(end)) end = std::min(end + kWhiteBlock, width);
    if (pending < x) separate(pending, x);
    clear(x, end);
    pending = end;
    x = end - kWhiteBlock;
  }
  if (pending < width) separate(pending, width);
  if (kOnly_) {
    for (int p = 0; p < planeCount_; ++p) {
      if (used_[p] && coverage[p] != job.k) {
        std::memcpy(coverage[p], job.k, static_cast<size_t>(width));
      }
    }
  }
}

}  // namespace inkband::host
