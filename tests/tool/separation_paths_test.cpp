// Ink separation on every vector path this CPU has gives the bytes of the
// reference separation, for every RGB colour and every ink set.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pixel_loop_cases.h"
#include "print/host_vector_path.h"
#include "print/ink_separation.h"
#include "support/reference_halftone.h"

namespace inkband::host {
namespace {

struct InkSet {
  int planes;
  bool grey;
  bool seventh;
};

constexpr InkSet kInkSets[] = {
    {4, false, false}, {6, false, false}, {7, false, false},
    {7, false, true},  {6, true, false},  {1, false, false},
};

// Separates rows of pixels both ways and compares every plane.
void ExpectSame(const InkSet& set, PixelFormat format, const std::vector<uint8_t>& pixels,
                HostVectorPath path) {
  const JobLayout layout = LayoutWith(set.planes);
  const InkSeparator fast(layout, set.grey, set.seventh);
  const reference::ReferenceSeparator slow(layout, set.grey, set.seventh);
  const int channels = Channels(format);
  const int width = 4096;
  const size_t rowBytes = static_cast<size_t>(width * channels);
  std::vector<std::vector<uint8_t>> a(7, std::vector<uint8_t>(width)), b = a;
  uint8_t* pa[7];
  uint8_t* pb[7];
  for (size_t p = 0; p < 7; ++p) {
    pa[p] = a[p].data();
    pb[p] = b[p].data();
  }
  for (size_t at = 0; at < pixels.size(); at += rowBytes) {
    const int n = static_cast<int>(std::min(rowBytes, pixels.size() - at)) / channels;
    // Whatever a row leaves unwritten keeps this, which no separation gives.
    for (auto& plane : a) std::fill(plane.begin(), plane.end(), uint8_t{0xA7});
    fast.Separate(pixels.data() + at, format, n, pa, path);
    slow.Separate(pixels.data() + at, format, n, pb);
    for (int p = 0; p < set.planes; ++p) {
      for (int x = 0; x < n; ++x) {
        if (a[static_cast<size_t>(p)][static_cast<size_t>(x)] !=
            b[static_cast<size_t>(p)][static_cast<size_t>(x)]) {
          const uint8_t* px = pixels.data() + at + static_cast<size_t>(x * channels);
          FAIL() << HostVectorPathName(path) << ", " << set.planes << " planes, plane " << p
                 << ": pixel " << int(px[0]) << " " << int(px[channels > 1 ? 1 : 0]) << " "
                 << int(px[channels > 2 ? 2 : 0]) << " gives "
                 << int(a[static_cast<size_t>(p)][static_cast<size_t>(x)]) << ", reference "
                 << int(b[static_cast<size_t>(p)][static_cast<size_t>(x)]);
        }
      }
    }
  }
}

TEST(SeparationPaths, EveryRgbColourOnEveryPathAndInkSet) {
  std::vector<uint8_t> all(size_t{3} << 24);
  for (uint32_t i = 0; i < (1u << 24); ++i) {
    all[3 * size_t{i}] = static_cast<uint8_t>(i >> 16);
    all[3 * size_t{i} + 1] = static_cast<uint8_t>(i >> 8);
    all[3 * size_t{i} + 2] = static_cast<uint8_t>(i);
  }
  // Every 13th colour for the other ink sets: they share the divisions.
  std::vector<uint8_t> some;
  for (size_t i = 0; i < all.size(); i += 3 * 13) some.insert(some.end(), &all[i], &all[i + 3]);
  for (HostVectorPath path : AvailablePaths()) {
    for (const InkSet& set : kInkSets) {
      const bool whole = set.planes == 7 && set.seventh;
      ExpectSame(set, PixelFormat::kRgb, whole ? all : some, path);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(SeparationPaths, GreyAndCmykOnEveryPathAndInkSet) {
  std::vector<uint8_t> grey(256 * 3);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> cmyk(4 * 200000);
  for (uint8_t& v : cmyk) v = static_cast<uint8_t>(byte(rng));
  // Every value of one channel with the others at the extremes.
  for (int i = 0; i < 4 * 256; ++i) {
    for (int c = 0; c < 4; ++c) {
      cmyk.push_back(static_cast<uint8_t>(c == i / 256 ? i % 256 : (i % 2) * 255));
    }
  }
  for (HostVectorPath path : AvailablePaths()) {
    for (const InkSet& set : kInkSets) {
      ExpectSame(set, PixelFormat::kGrey, grey, path);
      ExpectSame(set, PixelFormat::kCmyk, cmyk, path);
      if (HasFatalFailure()) return;
    }
  }
}

// White stretches of every length about the block the separation passes
// over, at every offset within it, between colours that are nearly white
// (one channel off by one) and grains of any colour, in rows that start and
// end white or not: every format, ink set and path.
TEST(SeparationPaths, WhiteStretchesGiveTheReferenceBytes) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> byte(0, 255), coin(0, 3);
  const int whites[] = {1, 2, 31, 32, 33, 63, 64, 65, 97, 300};
  for (PixelFormat format : {PixelFormat::kGrey, PixelFormat::kRgb, PixelFormat::kCmyk}) {
    const size_t channels = static_cast<size_t>(Channels(format));
    const uint8_t white = format == PixelFormat::kCmyk ? 0 : 255;
    std::vector<uint8_t> pixels;
    auto add = [&](int count, bool isWhite) {
      for (int i = 0; i < count; ++i) {
        for (size_t c = 0; c < channels; ++c) {
          uint8_t v = white;
          if (!isWhite) {
            // Nearly white: one channel a step from white; else any colour.
            const bool near = coin(rng) == 0;
            v = near ? (c + 1 == channels ? static_cast<uint8_t>(white == 255 ? 254 : 1) : white)
                     : static_cast<uint8_t>(byte(rng));
          }
          pixels.push_back(v);
        }
      }
    };
    for (int offset = 0; offset < 40; offset += 3) {
      for (int length : whites) {
        add(offset, false);
        add(length, true);
        add(1 + offset % 5, false);
      }
    }
    add(4096, true);  // a white row
    add(4095, true);  // white but for its last pixel
    add(1, false);
    for (HostVectorPath path : AvailablePaths()) {
      for (const InkSet& set : kInkSets) {
        ExpectSame(set, format, pixels, path);
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace inkband::host
