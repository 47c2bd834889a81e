#include "print/pixel_packing.h"

#include <cstddef>
#include <cstring>

#include "print/packed_bits.h"

namespace inkband::host {

namespace {

// Whole output bytes from 2 or 4 bits per pixel: plain loops that each
// path's compiler settings vectorise.
template <int Bits>
[[gnu::always_inline]] inline void PackWholeBytes(const uint8_t* levels, int bytes,
                                                  uint8_t* out) noexcept {
  constexpr int perByte = 8 / Bits;
  for (int b = 0; b < bytes; ++b) {
    const uint8_t* l = levels + static_cast<ptrdiff_t>(b) * perByte;
    unsigned value = 0;
    for (int k = 0; k < perByte; ++k) value |= unsigned{l[k]} << (8 - Bits * (k + 1));
    out[b] = static_cast<uint8_t>(value);
  }
}

[[gnu::always_inline]] inline void PackBody(const uint8_t* levels, int width, int bitsPerPixel,
                                            uint8_t* out, HostVectorPath path) noexcept {
  const int perByte = 8 / bitsPerPixel;
  const int whole = width / perByte;
  switch (bitsPerPixel) {
    case 1:
      PackLowBits(levels, whole, out, path);
      break;
    case 2:
      PackWholeBytes<2>(levels, whole, out);
      break;
    case 4:
      PackWholeBytes<4>(levels, whole, out);
      break;
    default:
      std::memcpy(out, levels, static_cast<size_t>(width));
      return;
  }
  const int rest = width - whole * perByte;
  if (rest == 0) return;
  unsigned value = 0;
  for (int k = 0; k < rest; ++k) {
    value |= unsigned{levels[whole * perByte + k]} << (8 - bitsPerPixel * (k + 1));
  }
  out[whole] = static_cast<uint8_t>(value);
}

void PackPortable(const uint8_t* levels, int width, int bits, uint8_t* out) noexcept {
  PackBody(levels, width, bits, out, HostVectorPath::kPortable);
}

#ifdef INKBAND_HOST_X86_PATHS
INKBAND_TARGET_AVX2 void PackAvx2(const uint8_t* levels, int width, int bits,
                                  uint8_t* out) noexcept {
  PackBody(levels, width, bits, out, HostVectorPath::kAvx2);
}
INKBAND_TARGET_AVX512 void PackAvx512(const uint8_t* levels, int width, int bits,
                                      uint8_t* out) noexcept {
  PackBody(levels, width, bits, out, HostVectorPath::kAvx512);
}
#endif

}  // namespace

void PackPixels(const uint8_t* levels, int width, int bitsPerPixel, uint8_t* out,
                HostVectorPath path) noexcept {
#ifdef INKBAND_HOST_X86_PATHS
  if (path == HostVectorPath::kAvx512) return PackAvx512(levels, width, bitsPerPixel, out);
  if (path == HostVectorPath::kAvx2) return PackAvx2(levels, width, bitsPerPixel, out);
#endif
  (void)path;
  PackPortable(levels, width, bitsPerPixel, out);
}

void UnpackPixels(const uint8_t* packed, int width, int bitsPerPixel, uint8_t* levels) noexcept {
  const int perByte = 8 / bitsPerPixel;
  const unsigned mask = (1u << bitsPerPixel) - 1;
  for (int x = 0; x < width; ++x) {
    const int shift = 8 - bitsPerPixel * (x % perByte + 1);
    levels[x] = static_cast<uint8_t>(static_cast<unsigned>(packed[x / perByte] >> shift) & mask);
  }
}

}  // namespace inkband::host
