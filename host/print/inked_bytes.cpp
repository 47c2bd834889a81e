#include "print/inked_bytes.h"

#include <cstring>

namespace inkband::host {

namespace {

[[gnu::always_inline]] inline bool AnyBody(const uint8_t* bytes, size_t size) noexcept {
  size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    uint64_t words[8];
    std::memcpy(words, bytes + i, sizeof words);
    uint64_t any = 0;
    for (uint64_t w : words) any |= w;
    if (any != 0) return true;
  }
  unsigned tail = 0;
  for (; i < size; ++i) tail |= bytes[i];
  return tail != 0;
}

bool AnyPortable(const uint8_t* bytes, size_t size) noexcept { return AnyBody(bytes, size); }
#ifdef INKBAND_HOST_X86_PATHS
INKBAND_TARGET_AVX2 bool AnyAvx2(const uint8_t* bytes, size_t size) noexcept {
  return AnyBody(bytes, size);
}
INKBAND_TARGET_AVX512 bool AnyAvx512(const uint8_t* bytes, size_t size) noexcept {
  return AnyBody(bytes, size);
}
#endif

}  // namespace

bool AnyInked(const uint8_t* bytes, size_t size, HostVectorPath path) noexcept {
#ifdef INKBAND_HOST_X86_PATHS
  if (path == HostVectorPath::kAvx512) return AnyAvx512(bytes, size);
  if (path == HostVectorPath::kAvx2) return AnyAvx2(bytes, size);
#endif
  (void)path;
  return AnyPortable(bytes, size);
}

}  // namespace inkband::host
