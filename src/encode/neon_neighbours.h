// Equal-neighbour bits of 64 bytes from ARM's NEON compares, for PackBits's
// run maps (built where neon_target.h says; the bits are assembled in byte
// order, little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

#include "encode/neon_target.h"

#ifdef INKBAND_NEON_CODE

namespace inkband {

// Sixteen compares of p[k] with p[k + 1], each lane masked to its bit.
INKBAND_NEON inline uint8x16_t MaskedSame(const uint8_t* p, uint8x16_t lane) noexcept {
  return vandq_u8(vceqq_u8(vld1q_u8(p), vld1q_u8(p + 1)), lane);
}

// Bit k: p[k] == p[k + 1], for k 0 to 63 (reads p[0] to p[64]). Each
// compare's lanes are masked to one bit of a byte (1, 2, 4, ... 128 in each
// half of 16), and pairwise additions fold each group of eight lanes into
// one byte: byte j of the result holds the bits of p[8 j] to p[8 j + 7].
// The quarters are written out, so that the compiler keeps them in
// registers.
INKBAND_NEON inline uint64_t NeonSameBits(const uint8_t* p) noexcept {
  static constexpr uint8_t kLaneBits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                            1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t lane = vld1q_u8(kLaneBits);
  const uint8x16_t same[4] = {MaskedSame(p, lane), MaskedSame(p + 16, lane),
                              MaskedSame(p + 32, lane), MaskedSame(p + 48, lane)};
#ifdef __ARM_ARCH_ISA_A64
  const uint8x16_t pairs = vpaddq_u8(vpaddq_u8(same[0], same[1]), vpaddq_u8(same[2], same[3]));
  const uint8x16_t bytes = vpaddq_u8(pairs, pairs);
  return vgetq_lane_u64(vreinterpretq_u64_u8(bytes), 0);
#else
  const uint8x8_t half0 = vpadd_u8(vget_low_u8(same[0]), vget_high_u8(same[0]));
  const uint8x8_t half1 = vpadd_u8(vget_low_u8(same[1]), vget_high_u8(same[1]));
  const uint8x8_t half2 = vpadd_u8(vget_low_u8(same[2]), vget_high_u8(same[2]));
  const uint8x8_t half3 = vpadd_u8(vget_low_u8(same[3]), vget_high_u8(same[3]));
  const uint8x8_t bytes = vpadd_u8(vpadd_u8(half0, half1), vpadd_u8(half2, half3));
  return vget_lane_u64(vreinterpret_u64_u8(bytes), 0);
#endif
}

}  // namespace inkband
#endif
