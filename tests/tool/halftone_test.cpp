// Error diffusion and pixel packing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "print/error_diffusion.h"

namespace inkband::host {
namespace {

// Mean density of the dots of a block of constant coverage, in 1/255.
double MeanDensity(int coverage, int levels, int width, int rows) {
  ErrorDiffusion diffusion;
  diffusion.Start(width, levels);
  const std::vector<uint8_t> in(static_cast<size_t>(width), static_cast<uint8_t>(coverage));
  std::vector<uint8_t> out(static_cast<size_t>(width));
  long sum = 0;
  for (int y = 0; y < rows; ++y) {
    diffusion.Row(in.data(), out.data());
    for (uint8_t level : out) {
      EXPECT_LT(level, levels);
      sum += level;
    }
  }
  return 255.0 * static_cast<double>(sum) / (levels - 1) / (static_cast<double>(width) * rows);
}

TEST(ErrorDiffusion, DotDensityFollowsCoverageAtEveryLevelCount) {
  for (int levels : {2, 5, 6, 9, 16}) {
    for (int coverage : {1, 17, 64, 100, 128, 200, 254}) {
      SCOPED_TRACE("levels " + std::to_string(levels) + " coverage " + std::to_string(coverage));
      EXPECT_NEAR(MeanDensity(coverage, levels, 96, 96), coverage, 1.0);
    }
  }
}

// With 2 levels, coverage 2 places no dot on a 16-pixel row by itself (its
// error stays below half a dot); only error carried down the rows adds up.
TEST(ErrorDiffusion, ErrorIsCarriedToTheNextRow) {
  EXPECT_NEAR(MeanDensity(2, 2, 16, 256), 2.0, 0.5);
}

TEST(ErrorDiffusion, BlankAndSolidArePlacedExactlyWhateverLiesBeside) {
  ErrorDiffusion diffusion;
  diffusion.Start(8, 6);
  // Grey beside blank and solid pixels, over many rows.
  const uint8_t in[8] = {0, 140, 140, 255, 0, 77, 0, 255};
  uint8_t out[8];
  for (int y = 0; y < 50; ++y) {
    diffusion.Row(in, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 5);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(out[7], 5);
  }
}

TEST(ErrorDiffusion, RestartingGivesTheSameDots) {
  std::vector<uint8_t> in(37);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7 + 3);
  auto run = [&](ErrorDiffusion& d) {
    d.Start(37, 5);
    std::vector<uint8_t> all, out(37);
    for (int y = 0; y < 20; ++y) {
      d.Row(in.data(), out.data());
      all.insert(all.end(), out.begin(), out.end());
    }
    return all;
  };
  ErrorDiffusion d;
  const std::vector<uint8_t> first = run(d);
  EXPECT_EQ(run(d), first);  // the second page starts without the first page's error
}

TEST(PixelPacking, PacksFirstPixelIntoTheTopBitsAndBack) {
  struct Case {
    int bits;
    std::vector<uint8_t> levels;
    std::vector<uint8_t> packed;
  } cases[] = {
      {1, {1, 0, 1, 1, 0, 0, 0, 1, 1}, {0xB1, 0x80}},
      {2, {3, 0, 2, 1, 1}, {0xC9, 0x40}},
      {4, {5, 0, 15}, {0x50, 0xF0}},
  };
  for (const Case& c : cases) {
    const int width = static_cast<int>(c.levels.size());
    std::vector<uint8_t> packed(static_cast<size_t>(PackedBytes(width, c.bits)), 0xAA);
    PackPixels(c.levels.data(), width, c.bits, packed.data());
    EXPECT_EQ(packed, c.packed) << c.bits << " bits";
    std::vector<uint8_t> back(c.levels.size());
    UnpackPixels(packed.data(), width, c.bits, back.data());
    EXPECT_EQ(back, c.levels) << c.bits << " bits";
  }
}

}  // namespace
}  // namespace inkband::host
