#include "print/packed_bits.h"

#include <cstddef>
#include <cstring>

#ifdef INKBAND_HOST_X86_PATHS
#include <immintrin.h>
#endif

namespace inkband::host {

namespace {

constexpr uint64_t kLowBits = 0x0101010101010101ull;
// Multiplying eight bytes of 0 or 1 by this moves byte k's bit to bit 63 - k
// (the partial products never meet, so nothing carries): the top byte is the
// eight bits in order.
constexpr uint64_t kGather = 0x8040201008040201ull;

inline uint64_t LoadLittle(const uint8_t* p) noexcept {
  uint64_t w = 0;
  for (int k = 0; k < 8; ++k) w |= uint64_t{p[k]} << (8 * k);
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

template <int Bit>
void Pack(const uint8_t* in, int bytes, uint8_t* out, HostVectorPath path) noexcept {
#ifdef INKBAND_HOST_X86_PATHS
  if (path == HostVectorPath::kAvx512) return PackAvx512<Bit>(in, bytes, out);
  if (path == HostVectorPath::kAvx2) return PackAvx2<Bit>(in, bytes, out);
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
