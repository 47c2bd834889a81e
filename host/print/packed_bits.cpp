#include "print/packed_bits.h"

#include <bit>
#include <cstddef>
#include <cstring>

#ifdef INKBAND_HOST_X86_PATHS
#include <immintrin.h>
#endif
#ifdef INKBAND_HOST_NEON_PATHS
#include <arm_neon.h>
#endif

namespace inkband::host {

namespace {

constexpr uint64_t kLowBits = 0x0101010101010101ull;
// Multiplying eight bytes of 0 or 1 by this moves byte k's bit to bit 63 - k
// (the partial products never meet, so nothing carries): the top byte is the
// eight bits in order.
constexpr uint64_t kGather = 0x8040201008040201ull;

// Eight bytes, the first in the low byte: one load (a byte loop here is not
// merged into one by every compiler, and costs eight times as much).
inline uint64_t LoadLittle(const uint8_t* p) noexcept {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

template <int Bit>
void PackPortable(const uint8_t* in, int bytes, uint8_t* out) noexcept {
  for (int b = 0; b < bytes; ++b) {
    const uint64_t w = (LoadLittle(in + static_cast<ptrdiff_t>(b) * 8) >> Bit) & kLowBits;
    out[b] = static_cast<uint8_t>((w * kGather) >> 56);
  }
}

#ifdef INKBAND_HOST_X86_PATHS

// The bit order within a byte is the reverse of movemask's: reverse every
// group of eight bytes first.
template <int Bit>
INKBAND_TARGET_AVX2 void PackAvx2(const uint8_t* in, int bytes, uint8_t* out) noexcept {
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                                           6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  int b = 0;
  for (; b + 4 <= bytes; b += 4) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + b * 8));
    if constexpr (Bit == 0) v = _mm256_slli_epi16(v, 7);
    const uint32_t bits =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(v, reverse)));
    std::memcpy(out + b, &bits, sizeof bits);
  }
  PackPortable<Bit>(in + b * 8, bytes - b, out + b);
}

template <int Bit>
INKBAND_TARGET_AVX512 void PackAvx512(const uint8_t* in, int bytes, uint8_t* out) noexcept {
  const __m512i reverse = _mm512_set_epi64(
      0x08090a0b0c0d0e0fll, 0x0001020304050607ll, 0x08090a0b0c0d0e0fll, 0x0001020304050607ll,
      0x08090a0b0c0d0e0fll, 0x0001020304050607ll, 0x08090a0b0c0d0e0fll, 0x0001020304050607ll);
  int b = 0;
  for (; b + 8 <= bytes; b += 8) {
    __m512i v = _mm512_loadu_si512(in + b * 8);
    if constexpr (Bit == 0) v = _mm512_slli_epi16(v, 7);
    const uint64_t bits = _mm512_movepi8_mask(_mm512_shuffle_epi8(v, reverse));
    std::memcpy(out + b, &bits, sizeof bits);
  }
  PackAvx2<Bit>(in + b * 8, bytes - b, out + b);
}

#endif

#ifdef INKBAND_HOST_NEON_PATHS

// 64 bytes a step: each byte whose bit is set becomes its bit's weight in
// the output byte (0x80 for the first of eight), and three rounds of pairwise
// additions sum each group of eight into one byte (the weights are distinct
// bits, so the sums are the bits' union).
template <int Bit>
void PackNeon(const uint8_t* in, int bytes, uint8_t* out) noexcept {
  static constexpr uint8_t kWeights[16] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01,
                                           0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  const uint8x16_t weights = vld1q_u8(kWeights);
  const uint8x16_t bit = vdupq_n_u8(uint8_t{1} << Bit);
  int b = 0;
  for (; b + 8 <= bytes; b += 8) {
    const uint8x16x4_t v = vld1q_u8_x4(in + static_cast<ptrdiff_t>(b) * 8);
    const uint8x16_t w0 = vandq_u8(vtstq_u8(v.val[0], bit), weights);
    const uint8x16_t w1 = vandq_u8(vtstq_u8(v.val[1], bit), weights);
    const uint8x16_t w2 = vandq_u8(vtstq_u8(v.val[2], bit), weights);
    const uint8x16_t w3 = vandq_u8(vtstq_u8(v.val[3], bit), weights);
    const uint8x16_t quarters = vpaddq_u8(vpaddq_u8(w0, w1), vpaddq_u8(w2, w3));
    vst1_u8(out + b, vget_low_u8(vpaddq_u8(quarters, quarters)));
  }
  PackPortable<Bit>(in + static_cast<ptrdiff_t>(b) * 8, bytes - b, out + b);
}

#endif

template <int Bit>
void Pack(const uint8_t* in, int bytes, uint8_t* out, HostVectorPath path) noexcept {
#ifdef INKBAND_HOST_X86_PATHS
  if (path == HostVectorPath::kAvx512) return PackAvx512<Bit>(in, bytes, out);
  if (path == HostVectorPath::kAvx2) return PackAvx2<Bit>(in, bytes, out);
#endif
#ifdef INKBAND_HOST_NEON_PATHS
  if (path == HostVectorPath::kNeon) return PackNeon<Bit>(in, bytes, out);
#endif
  (void)path;
  PackPortable<Bit>(in, bytes, out);
}

}  // namespace

void PackLowBits(const uint8_t* in, int bytes, uint8_t* out, HostVectorPath path) noexcept {
  Pack<0>(in, bytes, out, path);
}

void PackHighBits(const uint8_t* in, int bytes, uint8_t* out, HostVectorPath path) noexcept {
  Pack<7>(in, bytes, out, path);
}

}  // namespace inkband::host
