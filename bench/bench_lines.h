// The benchmark lines of the line encoders: 2480-byte lines (a 4-bit plane
// line of an A4 page at 600 dpi) of each kind, sixteen different ones per
// kind so that a branch predictor cannot learn one, made from fixed seeds.
// Shared by the timed benchmarks (encode_bench.cpp) and the instruction
// counts (routine_count.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench_pages.h"
#include "encode/byte_scan.h"
#include "encode/dot_pack.h"

namespace inkband::bench {

inline constexpr size_t kLineBytes = 2480;
inline constexpr size_t kLineSet = 16;

using Line = std::vector<uint8_t>;

enum class LineKind { kBlank, kSpans, kHalftone, kHalftoneFive, kFlat, kDotCodes };

// A blank line with a few inked stretches, as text gives.
inline Line SpansLine(BenchRandom& rng) {
  Line line(kLineBytes, 0);
  const int spans = rng.Between(2, 8);
  for (int s = 0; s < spans; ++s) {
    const int at = rng.Below(static_cast<int>(kLineBytes) - 64);
    const int length = rng.Between(4, 60);
    for (int i = 0; i < length; ++i) {
      line[static_cast<size_t>(at + i)] = static_cast<uint8_t>(rng.Below(3) ? 0xFF : rng.Next());
    }
  }
  return line;
}

// Error-diffused 4-bit noise: both pixels of every byte random in [0, levels).
inline Line HalftoneLine(BenchRandom& rng, int levels) {
  Line line(kLineBytes);
  for (auto& byte : line) byte = static_cast<uint8_t>(rng.Below(levels) << 4 | rng.Below(levels));
  return line;
}

// Flat areas: runs of 4 to 200 equal bytes.
inline Line FlatLine(BenchRandom& rng) {
  Line line;
  while (line.size() < kLineBytes) {
    const size_t length = static_cast<size_t>(rng.Between(4, 200));
    line.insert(line.end(), std::min(length, kLineBytes - line.size()),
                static_cast<uint8_t>(rng.Below(6) * 0x11));
  }
  return line;
}

// Six-level dot codes of a dithered tone ramp, as a photograph's packed
// plane lines are: short runs, pairs and singles mixed.
inline Line DotCodeLine(BenchRandom& rng) {
  Line pixels(kLineBytes * 3 / 2);
  const int base = rng.Below(200);
  for (size_t x = 0; x < pixels.size() * 2; ++x) {
    const int tone = (base + static_cast<int>(x * 255 / (pixels.size() * 2))) % 256;
    const int level = (tone * 5 + rng.Below(256)) >> 8;
    pixels[x / 2] = static_cast<uint8_t>(x % 2 ? pixels[x / 2] | level : level << 4);
  }
  Line line(kLineBytes);
  const uint8_t edges[2] = {pixels[0] != 0 ? pixels[0] : uint8_t{0x11}, 0};
  const int n = PackSixLevelOn(ScanPath::kPortable, line.data(), pixels.data(),
                               static_cast<int16_t>(pixels.size()), edges, 0);
  line.resize(static_cast<size_t>(n));
  line.resize(kLineBytes, line.back());
  return line;
}

inline std::vector<Line> MakeLines(LineKind kind) {
  BenchRandom rng(0x1D2C3B4A + static_cast<uint64_t>(kind));
  std::vector<Line> lines;
  for (size_t i = 0; i < kLineSet; ++i) {
    switch (kind) {
      case LineKind::kBlank:
        lines.emplace_back(kLineBytes, 0);
        break;
      case LineKind::kSpans:
        lines.push_back(SpansLine(rng));
        break;
      case LineKind::kHalftone:
        lines.push_back(HalftoneLine(rng, 6));
        break;
      case LineKind::kHalftoneFive:
        lines.push_back(HalftoneLine(rng, 5));
        break;
      case LineKind::kFlat:
        lines.push_back(FlatLine(rng));
        break;
      case LineKind::kDotCodes:
        lines.push_back(DotCodeLine(rng));
        break;
    }
  }
  return lines;
}

}  // namespace inkband::bench
