// Random pages for tests: lines of every plane with random ink, spans,
// margins and gaps between line numbers, and what the printer must get back
// from each: the pixels inside the printable range, up to the last inked one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "support/test_host.h"

namespace inkband::testing {

struct PlaneShape {
  int16_t kind = 0;      // 0 unpacked, 1 five-level, 2 six-level
  int bitsPerPixel = 1;  // 1 or 4
  int maxLevel = 1;      // highest pixel value the plane takes
};

// The job's planes, as the configuration gives them for the settings the
// tests use.
inline std::vector<PlaneShape> ShapesOf(const JobSettings& s) {
  auto all = [](size_t n, PlaneShape shape) { return std::vector<PlaneShape>(n, shape); };
  const PlaneShape mono{0, 1, 1}, six{2, 4, 5}, five{1, 4, 4};
  if (s.mediaCode == 7 && s.qualityCode == 15) return all(s.greyMode == 1 ? 1 : 4, mono);
  if (s.mediaCode == 29 && s.qualityCode == 15) return all(6, five);
  if (s.mediaCode == 26 && s.qualityCode == 0) {
    std::vector<PlaneShape> p = all(7, six);
    p[4] = p[5] = PlaneShape{0, 4, 15};
    return p;
  }
  if (s.mediaCode == 7 && s.qualityCode == 0) {
    std::vector<PlaneShape> p = all(6, six);
    p[3] = PlaneShape{0, 4, 8};
    return p;
  }
  return {};
}

// The bytes a plane line must decode to: pixels outside [left, end) cleared,
// trailing zero bytes dropped. Empty when the range holds no ink.
inline Bytes ExpectedPixels(const Bytes& data, int bitsPerPixel, int width, int left, int right) {
  const int perByte = 8 / bitsPerPixel;
  const int end = std::min(width - right, width);
  Bytes out(data.size(), 0);
  for (int px = std::max(left, 0); px < end && px / perByte < static_cast<int>(data.size()); ++px) {
    const int shift = 8 - bitsPerPixel * (px % perByte + 1);
    const uint8_t mask = static_cast<uint8_t>(((1u << bitsPerPixel) - 1) << shift);
    const size_t byte = static_cast<size_t>(px / perByte);
    out[byte] = static_cast<uint8_t>(out[byte] | (data[byte] & mask));
  }
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

inline Bytes StripTrailingZeros(Bytes b) {
  while (!b.empty() && b.back() == 0) b.pop_back();
  return b;
}

struct PageLine {
  Line line;
  std::vector<Bytes> expected;  // per plane; empty: no ink reaches the printer
};

// A page of random lines with strictly growing line numbers. wide asks for
// some lines thousands of pixels wide, so that bands span several buffers.
inline std::vector<PageLine> RandomPage(std::mt19937& rng, const std::vector<PlaneShape>& shapes,
                                        int lines, bool wide) {
  std::vector<PageLine> page;
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int32_t number = uniform(0, 40);
  for (int n = 0; n < lines; ++n) {
    const int bits = shapes.empty() ? 1 : shapes[0].bitsPerPixel;
    const int perByte = 8 / bits;
    std::vector<Bytes> data(shapes.size());
    std::vector<int16_t> width(shapes.size()), left(shapes.size()), right(shapes.size());
    for (size_t p = 0; p < shapes.size(); ++p) {
      if (uniform(0, 3) == 0) continue;  // blank plane on this line
      const int bytes = wide && uniform(0, 2) == 0 ? uniform(1000, 4000) : uniform(1, 60);
      Bytes d(static_cast<size_t>(bytes), 0);
      const int inkFrom = uniform(0, bytes - 1);
      const int inkTo = uniform(inkFrom, bytes - 1);
      const int density = uniform(1, 4);
      for (int b = inkFrom; b <= inkTo; ++b) {
        uint8_t v = 0;
        for (int k = 0; k < perByte; ++k) {
          const int level = uniform(0, density) == 0 ? uniform(1, shapes[p].maxLevel) : 0;
          v = static_cast<uint8_t>(v << bits | level);
        }
        d[static_cast<size_t>(b)] = v;
      }
      data[p] = d;
      const int pixels = bytes * perByte;
      width[p] = static_cast<int16_t>(uniform(0, 4) == 0 ? pixels - uniform(0, perByte) : pixels);
      left[p] = static_cast<int16_t>(uniform(0, 2) == 0 ? uniform(0, pixels / 2) : 0);
      const int r = uniform(0, 5);
      right[p] = static_cast<int16_t>(r == 0   ? uniform(0, pixels / 2)
                                      : r == 1 ? -uniform(1, 99)
                                               : 0);
    }
    PageLine pl{Line(number, data, static_cast<int16_t>(perByte)), {}};
    for (size_t p = 0; p < shapes.size(); ++p) {
      pl.line.width[p] = width[p];
      pl.line.left[p] = left[p];
      pl.line.right[p] = right[p];
      pl.expected.push_back(
          data[p].empty() ? Bytes{} : ExpectedPixels(data[p], bits, width[p], left[p], right[p]));
    }
    page.push_back(std::move(pl));
    // Mostly the next line, sometimes a gap of a few bands.
    const int step = uniform(0, 6);
    number += step < 4 ? 1 : step < 6 ? uniform(2, 20) : uniform(30, 300);
  }
  return page;
}

}  // namespace inkband::testing
