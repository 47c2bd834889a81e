#include "print/black_white_rows.h"

#include <cstddef>

#include "print/packed_bits.h"

namespace inkband::host {

namespace {

// Plain loops, vectorised by each path's compiler settings. The scan looks
// at 64 bytes before deciding, so a grey row is given up on early.
[[gnu::always_inline]] inline bool ScanBody(const uint8_t* c, int width) noexcept {
  int x = 0;
  for (; x + 64 <= width; x += 64) {
    unsigned grey = 0;
    for (int k = 0; k < 64; ++k) grey |= static_cast<uint8_t>(c[x + k] + 1) > 1 ? 1u : 0u;
    if (grey != 0) return false;
  }
  for (; x < width; ++x) {
    if (static_cast<uint8_t>(c[x] + 1) > 1) return false;
  }
  return true;
}

[[gnu::always_inline]] inline void MapBody(const uint8_t* c, int width, uint8_t top,
                                           uint8_t* levels) noexcept {
  for (int x = 0; x < width; ++x) levels[x] = static_cast<uint8_t>(c[x] & top);
}

bool ScanPortable(const uint8_t* c, int width) noexcept { return ScanBody(c, width); }
void MapPortable(const uint8_t* c, int width, uint8_t top, uint8_t* levels) noexcept {
  MapBody(c, width, top, levels);
}

#ifdef INKBAND_HOST_X86_PATHS
INKBAND_TARGET_AVX2 bool ScanAvx2(const uint8_t* c, int width) noexcept {
  return ScanBody(c, width);
}
INKBAND_TARGET_AVX2 void MapAvx2(const uint8_t* c, int width, uint8_t top,
                                 uint8_t* levels) noexcept {
  MapBody(c, width, top, levels);
}
INKBAND_TARGET_AVX512 bool ScanAvx512(const uint8_t* c, int width) noexcept {
  return ScanBody(c, width);
}
INKBAND_TARGET_AVX512 void MapAvx512(const uint8_t* c, int width, uint8_t top,
                                     uint8_t* levels) noexcept {
  MapBody(c, width, top, levels);
}
#endif

}  // namespace

bool IsBlackAndWhite(const uint8_t* coverage, int width, HostVectorPath path) noexcept {
#ifdef INKBAND_HOST_X86_PATHS
  if (path == HostVectorPath::kAvx512) return ScanAvx512(coverage, width);
  if (path == HostVectorPath::kAvx2) return ScanAvx2(coverage, width);
#endif
  (void)path;
  return ScanPortable(coverage, width);
}

void MapBlackAndWhite(const uint8_t* coverage, int width, uint8_t top, uint8_t* levels,
                      HostVectorPath path) noexcept {
#ifdef INKBAND_HOST_X86_PATHS
  if (path == HostVectorPath::kAvx512) return MapAvx512(coverage, width, top, levels);
  if (path == HostVectorPath::kAvx2) return MapAvx2(coverage, width, top, levels);
#endif
  (void)path;
  MapPortable(coverage, width, top, levels);
}

void PackBlackAndWhite(const uint8_t* coverage, int width, uint8_t* out,
                       HostVectorPath path) noexcept {
  const int whole = width / 8;
  PackHighBits(coverage, whole, out, path);
  if (width % 8 == 0) return;
  unsigned value = 0;
  for (int k = 0; k < width % 8; ++k) value |= (unsigned{coverage[whole * 8 + k]} >> 7) << (7 - k);
  out[whole] = static_cast<uint8_t>(value);
}

}  // namespace inkband::host
