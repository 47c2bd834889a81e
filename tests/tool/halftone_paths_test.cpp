// The halftoning loops the pipeline runs (error diffusion, pixel packing,
// black-and-white rows, on every vector path this CPU has) give exactly the
// bytes of the reference code they replaced.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pixel_loop_cases.h"
#include "print/black_white_rows.h"
#include "print/error_diffusion.h"
#include "print/host_vector_path.h"
#include "print/inked_bytes.h"
#include "print/packed_bits.h"
#include "print/pixel_packing.h"
#include "support/reference_halftone.h"

namespace inkband::host {
namespace {

using reference::ReferenceDiffusion;
using reference::ReferencePackPixels;

// A row of coverage of one of several kinds: uniform noise, smooth tone with
// grain, solid and blank stretches, only 0 and 255, extreme values that
// push the carried error far, and ink between blank margins, at one end
// only, in a single pixel or in two patches far apart (the blank stretches
// the loops pass over).
std::vector<uint8_t> CoverageRow(std::mt19937& rng, int width, int kind) {
  std::vector<uint8_t> row(static_cast<size_t>(width));
  std::uniform_int_distribution<int> byte(0, 255), coin(0, 1), small(0, 9);
  const int base = byte(rng);
  for (int x = 0; x < width; ++x) {
    int v = 0;
    switch (kind) {
      case 0:
        v = byte(rng);
        break;
      case 1:
        v = std::clamp(base + (x * 3) % 41 - 20 + small(rng), 0, 255);
        break;
      case 2:
        v = (x / 7) % 3 == 0 ? 0 : (x / 7) % 3 == 1 ? 255 : base;
        break;
      case 3:
        v = coin(rng) ? 255 : 0;
        break;
      case 5:  // blank margins on both sides of grain
        v = x >= width / 3 && x < 2 * width / 3 ? std::clamp(base + small(rng), 1, 254) : 0;
        break;
      case 6:  // ink at the left end only
        v = x <= width / 4 ? byte(rng) : 0;
        break;
      case 7:  // one inked pixel on a blank row
        v = x == base % width ? std::max(base, 1) : 0;
        break;
      case 8: {  // grain with a blank stretch of 70 pixels from wherever
        const int from = base * width / 256;
        v = x < from || x >= from + 70 ? std::clamp(base + small(rng), 1, 254) : 0;
        break;
      }
      default:
        v = coin(rng) ? 254 : 1;
        break;
    }
    row[static_cast<size_t>(x)] = static_cast<uint8_t>(v);
  }
  return row;
}

TEST(HalftonePaths, DiffusionGivesTheReferenceDotsForEveryLevelCount) {
  const uint32_t seed = 20261224;
  std::mt19937 rng(seed);
  for (int levels = 2; levels <= 16; ++levels) {
    for (int width : {1, 2, 3, 64, 301}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " levels " + std::to_string(levels) +
                   " width " + std::to_string(width));
      ErrorDiffusion fast;
      ReferenceDiffusion slow;
      // Two pages on the same object: the second starts without the first's error.
      for (int page = 0; page < 2; ++page) {
        fast.Start(width, levels);
        slow.Start(width, levels);
        std::vector<uint8_t> a(static_cast<size_t>(width)), b(static_cast<size_t>(width));
        for (int y = 0; y < 40; ++y) {
          const std::vector<uint8_t> row = CoverageRow(rng, width, (y / 3 + page) % 9);
          fast.Row(row.data(), a.data());
          slow.Row(row.data(), b.data());
          ASSERT_EQ(a, b) << "row " << y << " page " << page;
        }
      }
    }
  }
}

// Several planes diffused together, their chains interleaved: planes of
// different level counts, black-and-white rows in some of them, more
// planes than are diffused at once.
TEST(HalftonePaths, PlanesDiffusedTogetherGiveEachPlanesReferenceDots) {
  std::mt19937 rng(17);
  const int levelsOf[] = {6, 6, 9, 6, 2, 6, 16, 6, 6, 5};
  constexpr int kPlanes = 10;
  for (int width : {1, 2, 77, 300}) {
    ErrorDiffusion fast[kPlanes];
    ReferenceDiffusion slow[kPlanes];
    ErrorDiffusion* planes[kPlanes];
    for (int p = 0; p < kPlanes; ++p) {
      fast[p].Start(width, levelsOf[p]);
      slow[p].Start(width, levelsOf[p]);
      planes[p] = &fast[p];
    }
    std::vector<std::vector<uint8_t>> rows(kPlanes), a(kPlanes), b(kPlanes);
    for (int y = 0; y < 30; ++y) {
      const uint8_t* from[kPlanes];
      uint8_t* to[kPlanes];
      for (size_t p = 0; p < kPlanes; ++p) {
        // Kinds that differ between the planes of a loop (their blank stretches
        // too), each followed by a row with ink where it had none.
        const int kinds[] = {3, 1, 5, 6, 1, 7, 8, 0};
        rows[p] = CoverageRow(rng, width, kinds[(y + static_cast<int>(p)) % 8]);
        a[p].assign(static_cast<size_t>(width), 0);
        b[p].assign(static_cast<size_t>(width), 0);
        from[p] = rows[p].data();
        to[p] = a[p].data();
        slow[p].Row(rows[p].data(), b[p].data());
      }
      ErrorDiffusion::Rows(planes, from, to, kPlanes);
      for (size_t p = 0; p < kPlanes; ++p) {
        ASSERT_EQ(a[p], b[p]) << "width " << width << " row " << y << " plane " << p;
      }
    }
  }
}

TEST(HalftonePaths, BlackAndWhiteRowsTakenWholeLeaveTheSameState) {
  std::mt19937 rng(7);
  const int width = 203;
  for (int levels : {2, 6}) {
    ErrorDiffusion fast;
    ReferenceDiffusion slow;
    fast.Start(width, levels);
    slow.Start(width, levels);
    std::vector<uint8_t> a(width), b(width);
    for (int y = 0; y < 60; ++y) {
      // Grey rows between runs of black-and-white ones.
      const std::vector<uint8_t> row = CoverageRow(rng, width, y % 7 < 3 ? 3 : 1);
      slow.Row(row.data(), b.data());
      if (fast.TakeBlackAndWhiteRow(row.data())) {
        MapBlackAndWhite(row.data(), width, static_cast<uint8_t>(levels - 1), a.data());
      } else {
        EXPECT_EQ(y % 7 < 3, false) << "row " << y;
        fast.Row(row.data(), a.data());
      }
      ASSERT_EQ(a, b) << "levels " << levels << " row " << y;
    }
  }
}

TEST(HalftonePaths, PackingMatchesTheReferenceOnEveryPath) {
  std::mt19937 rng(11);
  for (HostVectorPath path : AvailablePaths()) {
    for (int bits : {1, 2, 4, 8}) {
      std::uniform_int_distribution<int> level(0, (1 << bits) - 1);
      for (int width : {1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100, 511, 4800, 4801}) {
        SCOPED_TRACE(std::string(HostVectorPathName(path)) + " bits " + std::to_string(bits) +
                     " width " + std::to_string(width));
        std::vector<uint8_t> levels(static_cast<size_t>(width));
        for (uint8_t& l : levels) l = static_cast<uint8_t>(level(rng));
        const size_t bytes = static_cast<size_t>(PackedBytes(width, bits));
        std::vector<uint8_t> fast(bytes + 1, 0xA5), slow(bytes + 1, 0xA5);
        PackPixels(levels.data(), width, bits, fast.data(), path);
        ReferencePackPixels(levels.data(), width, bits, slow.data());
        ASSERT_EQ(fast, slow);  // also the byte after the line, untouched
      }
    }
  }
}

// Bit `bit` of in[8b + k] as bit 7 - k of out[b], one pixel at a time.
std::vector<uint8_t> GatheredBits(const std::vector<uint8_t>& in, int bytes, int bit) {
  std::vector<uint8_t> out(static_cast<size_t>(bytes));
  for (size_t i = 0; i < static_cast<size_t>(bytes) * 8; ++i) {
    out[i / 8] = static_cast<uint8_t>(out[i / 8] | ((in[i] >> bit) & 1) << (7 - i % 8));
  }
  return out;
}

TEST(HalftonePaths, BitGatheringMatchesThePlainLoopOnEveryPath) {
  std::mt19937 rng(17);
  // Each pattern's byte at a position; 0x01/0xFE and 0x7F/0x80 set the low
  // and the top bit apart, so gathering the wrong bit shows.
  const struct {
    const char* name;
    uint8_t (*at)(size_t i, std::mt19937& r);
  } patterns[] = {
      {"white", [](size_t, std::mt19937&) { return uint8_t{0}; }},
      {"black", [](size_t, std::mt19937&) { return uint8_t{0xFF}; }},
      {"alternating", [](size_t i, std::mt19937&) { return uint8_t(i % 2 ? 0xFF : 0x00); }},
      {"low bit apart", [](size_t i, std::mt19937&) { return uint8_t(i % 3 ? 0xFE : 0x01); }},
      {"top bit apart", [](size_t i, std::mt19937&) { return uint8_t(i % 5 ? 0x7F : 0x80); }},
      {"random",
       [](size_t, std::mt19937& r) {
         return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(r));
       }},
  };
  for (HostVectorPath path : AvailablePaths()) {
    for (const auto& pattern : patterns) {
      // Whole 64-byte steps of the widest paths, with and without a tail of
      // single output bytes, and lines shorter than one step.
      for (int bytes : {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 600, 603}) {
        SCOPED_TRACE(std::string(HostVectorPathName(path)) + " " + pattern.name + " bytes " +
                     std::to_string(bytes));
        // Exactly the line, so that a read past it shows under ASan.
        std::vector<uint8_t> in(static_cast<size_t>(bytes) * 8);
        for (size_t i = 0; i < in.size(); ++i) in[i] = pattern.at(i, rng);
        for (int bit : {0, 7}) {
          std::vector<uint8_t> out(static_cast<size_t>(bytes) + 1, 0xA5);
          if (bit == 0) {
            PackLowBits(in.data(), bytes, out.data(), path);
          } else {
            PackHighBits(in.data(), bytes, out.data(), path);
          }
          std::vector<uint8_t> expected = GatheredBits(in, bytes, bit);
          expected.push_back(0xA5);  // the byte after the line is left alone
          ASSERT_EQ(out, expected) << "bit " << bit;
        }
      }
    }
  }
}

TEST(HalftonePaths, BlackAndWhiteRowsAreFoundAndPackedOnEveryPath) {
  std::mt19937 rng(13);
  for (HostVectorPath path : AvailablePaths()) {
    for (int width : {1, 8, 13, 64, 65, 130, 4800, 4803}) {
      SCOPED_TRACE(std::string(HostVectorPathName(path)) + " width " + std::to_string(width));
      std::vector<uint8_t> row = CoverageRow(rng, width, 3);
      EXPECT_TRUE(IsBlackAndWhite(row.data(), width, path));
      std::vector<uint8_t> levels(row.size()), fast(static_cast<size_t>(width) / 8 + 2, 0x5A);
      std::vector<uint8_t> slow(fast);
      MapBlackAndWhite(row.data(), width, 1, levels.data(), path);
      PackBlackAndWhite(row.data(), width, fast.data(), path);
      ReferencePackPixels(levels.data(), width, 1, slow.data());
      EXPECT_EQ(fast, slow);
      // One grey pixel anywhere, at the start, the end or in between, is seen.
      for (int x : {0, width / 2, width - 1}) {
        for (uint8_t grey : {uint8_t{1}, uint8_t{128}, uint8_t{254}}) {
          std::vector<uint8_t> spoilt = row;
          spoilt[static_cast<size_t>(x)] = grey;
          EXPECT_FALSE(IsBlackAndWhite(spoilt.data(), width, path)) << "grey at " << x;
        }
      }
    }
  }
}

TEST(HalftonePaths, TheInkedScanSeesOneDotAnywhereOnEveryPath) {
  for (HostVectorPath path : AvailablePaths()) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{600},
                        size_t{2400}, size_t{3600}}) {
      SCOPED_TRACE(std::string(HostVectorPathName(path)) + " size " + std::to_string(size));
      // One byte past the line carries a dot that must not be seen.
      std::vector<uint8_t> line(size + 1, 0);
      line[size] = 0x80;
      EXPECT_FALSE(AnyInked(line.data(), size, path));
      for (size_t at : {size_t{0}, size / 2, size - 1}) {
        if (size == 0) break;
        for (uint8_t dot : {uint8_t{0x01}, uint8_t{0x80}}) {
          line[at] = dot;
          EXPECT_TRUE(AnyInked(line.data(), size, path)) << "dot at " << at;
          line[at] = 0;
        }
      }
    }
  }
}

}  // namespace
}  // namespace inkband::host
