// The dot packers' NEON step (built where neon_target.h says): 16 groups at
// a time, 48 line bytes to 32 code bytes. A de-interleaving load puts byte
// 1, 2 and 3 of each group in a vector of its own, so the six pixels of 16
// groups are six vectors of nibbles, and an interleaving store writes each
// group's two code bytes side by side. The codes come from 16-entry tables
// per pixel (six levels) or a 64-entry pair table (five levels), derived at
// compile time from the code tables, as the scalar group tables are.
#pragma once

#include <array>
#include <cstdint>

#include "encode/dot_code_tables.h"
#include "encode/neon_target.h"

#ifdef INKBAND_NEON_CODE

namespace inkband::neon_pack {

// Six levels: a code byte is the sum of one part per pixel, the upper-half
// bit in bit 7, 6 or 5 and the ternary digit times 9, 3 or 1 (the digits'
// sum stays below 32, so nothing carries into the upper bits). A level
// above 5 adds its upper-half bit and no digit, and forces the ternary field
// to 31, as the scalar table does.
constexpr std::array<uint8_t, 16> SixParts(int position) {
  std::array<uint8_t, 16> parts{};
  for (int level = 0; level < 16; ++level) {
    const uint8_t split = level < 8 ? LevelDigitTable[static_cast<size_t>(level)] : 0xff;
    const int high = (split >> 2) & 1;
    const int digit = split == 0xff ? 0 : (split & 3);
    const int weight = position == 0 ? 9 : position == 1 ? 3 : 1;
    parts[static_cast<size_t>(level)] =
        static_cast<uint8_t>(high << (7 - position) | digit * weight);
  }
  return parts;
}
constexpr std::array<uint8_t, 16> MakeSixInvalid() {
  std::array<uint8_t, 16> invalid{};
  for (int level = 6; level < 16; ++level) invalid[static_cast<size_t>(level)] = 0x1f;
  return invalid;
}
inline constexpr std::array<uint8_t, 16> kSixPart1 = SixParts(0);
inline constexpr std::array<uint8_t, 16> kSixPart2 = SixParts(1);
inline constexpr std::array<uint8_t, 16> kSixPart3 = SixParts(2);
inline constexpr std::array<uint8_t, 16> kSixInvalid = MakeSixInvalid();

// Five levels: the pair code of two pixels by the low three bits of each
// (a level of 5 to 7 has code 0 in the pair table already).
constexpr std::array<uint8_t, 64> MakeFivePairs() {
  std::array<uint8_t, 64> pairs{};
  for (size_t i = 0; i < 64; ++i) pairs[i] = PairCodeTable[(i >> 3) << 4 | (i & 7)];
  return pairs;
}
inline constexpr std::array<uint8_t, 64> kFivePairs = MakeFivePairs();

INKBAND_NEON inline uint8x16_t Lookup16(const std::array<uint8_t, 16>& table,
                                        uint8x16_t index) noexcept {
#ifdef __ARM_ARCH_ISA_A64
  return vqtbl1q_u8(vld1q_u8(table.data()), index);
#else
  const uint8x8x2_t rows = {{vld1_u8(table.data()), vld1_u8(table.data() + 8)}};
  return vcombine_u8(vtbl2_u8(rows, vget_low_u8(index)), vtbl2_u8(rows, vget_high_u8(index)));
#endif
}

#ifndef __ARM_ARCH_ISA_A64
// Eight lanes of a 64-entry lookup: the first 32 entries, then the last 32
// for the indices past them (vtbx keeps a lane whose index is out of range).
INKBAND_NEON inline uint8x8_t Lookup64Half(const uint8x8x4_t& low, const uint8x8x4_t& high,
                                           uint8x8_t index) noexcept {
  return vtbx4_u8(vtbl4_u8(low, index), high, vsub_u8(index, vdup_n_u8(32)));
}
#endif

// index < 64.
INKBAND_NEON inline uint8x16_t Lookup64(const std::array<uint8_t, 64>& table,
                                        uint8x16_t index) noexcept {
  const uint8_t* t = table.data();
#ifdef __ARM_ARCH_ISA_A64
  const uint8x16x4_t rows = {{vld1q_u8(t), vld1q_u8(t + 16), vld1q_u8(t + 32), vld1q_u8(t + 48)}};
  return vqtbl4q_u8(rows, index);
#else
  const uint8x8x4_t low = {{vld1_u8(t), vld1_u8(t + 8), vld1_u8(t + 16), vld1_u8(t + 24)}};
  const uint8x8x4_t high = {{vld1_u8(t + 32), vld1_u8(t + 40), vld1_u8(t + 48), vld1_u8(t + 56)}};
  return vcombine_u8(Lookup64Half(low, high, vget_low_u8(index)),
                     Lookup64Half(low, high, vget_high_u8(index)));
#endif
}

// The six pixels of 16 groups, pixel k of every group in p[k]: reads exactly
// the groups' 48 bytes.
struct Pixels {
  uint8x16_t p[6];
};

INKBAND_NEON inline Pixels LoadGroups(const uint8_t* in) noexcept {
  const uint8x16x3_t bytes = vld3q_u8(in);
  const uint8x16_t nibble = vdupq_n_u8(15);
  Pixels pixels;
  for (int k = 0; k < 3; ++k) {
    pixels.p[2 * k] = vshrq_n_u8(bytes.val[k], 4);
    pixels.p[2 * k + 1] = vandq_u8(bytes.val[k], nibble);
  }
  return pixels;
}

INKBAND_NEON inline uint8x16_t SixCodes(uint8x16_t a, uint8x16_t b, uint8x16_t c) noexcept {
  const uint8x16_t sum =
      vaddq_u8(vaddq_u8(Lookup16(kSixPart1, a), Lookup16(kSixPart2, b)), Lookup16(kSixPart3, c));
  return vorrq_u8(sum, Lookup16(kSixInvalid, vmaxq_u8(vmaxq_u8(a, b), c)));
}

// Codes 16 groups and writes their 32 bytes.
INKBAND_NEON inline void SixLevelGroups(uint8_t* out, const uint8_t* in) noexcept {
  const Pixels x = LoadGroups(in);
  const uint8x16x2_t codes = {{SixCodes(x.p[0], x.p[1], x.p[2]), SixCodes(x.p[3], x.p[4], x.p[5])}};
  vst2q_u8(out, codes);
}

INKBAND_NEON inline uint8x16_t FivePair(uint8x16_t a, uint8x16_t b) noexcept {
  const uint8x16_t low3 = vdupq_n_u8(7);
  return Lookup64(kFivePairs, vorrq_u8(vshlq_n_u8(vandq_u8(a, low3), 3), vandq_u8(b, low3)));
}

// Codes 16 groups and writes their 32 bytes. A group's first code byte takes
// its first two pixels whole, so a level of 8 or more there gives pair code
// 0; its second takes every level modulo 8.
INKBAND_NEON inline void FiveLevelGroups(uint8_t* out, const uint8_t* in) noexcept {
  const Pixels x = LoadGroups(in);
  const uint8x16_t low3 = vdupq_n_u8(7);
  const uint8x16_t wide = vtstq_u8(vorrq_u8(x.p[0], x.p[1]), vdupq_n_u8(8));
  const uint8x16_t first =
      vorrq_u8(vbicq_u8(FivePair(x.p[0], x.p[1]), wide), vandq_u8(x.p[2], low3));
  const uint8x16_t second = vorrq_u8(FivePair(x.p[3], x.p[4]), vandq_u8(x.p[5], low3));
  const uint8x16x2_t codes = {{first, second}};
  vst2q_u8(out, codes);
}

}  // namespace inkband::neon_pack
#endif
