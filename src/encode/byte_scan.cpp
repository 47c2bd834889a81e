#include "encode/byte_scan.h"

#include <bit>

#include "encode/byte_words.h"
#include "encode/cpu_features.h"
#include "encode/neon_target.h"

#ifdef INKBAND_CPU_FEATURES_X86
#define INKBAND_AVX2_PATH 1
#include <immintrin.h>
#endif

namespace inkband {
namespace {

constexpr uint64_t kOnes = kByteOnes;
constexpr uint64_t kHighs = 0x8080808080808080ull;

inline uint64_t LoadWord(const uint8_t* data) noexcept { return LoadLowFirst(data); }

// Flags (0x80) the bytes of w that are 0. The flag of the lowest zero byte is
// exact; flags above it may be false, which is enough to find the first one.
inline uint64_t ZeroBytes(uint64_t w) noexcept { return (w - kOnes) & ~w & kHighs; }

size_t FirstNonZeroPortable(const uint8_t* data, size_t i, size_t to) noexcept {
  while (to - i >= 32) {
    const uint64_t a = LoadWord(data + i), b = LoadWord(data + i + 8);
    const uint64_t c = LoadWord(data + i + 16), d = LoadWord(data + i + 24);
    if ((a | b | c | d) != 0) break;
    i += 32;
  }
  while (to - i >= 8) {
    const uint64_t w = LoadWord(data + i);
    if (w != 0) return i + FirstSetByte(w);
    i += 8;
  }
  while (i < to && data[i] == 0) ++i;
  return i;
}

size_t LastNonZeroPortable(const uint8_t* data, size_t bound, size_t i) noexcept {
  while (i - bound >= 32) {
    const uint64_t a = LoadWord(data + i - 32), b = LoadWord(data + i - 24);
    const uint64_t c = LoadWord(data + i - 16), d = LoadWord(data + i - 8);
    if ((a | b | c | d) != 0) break;
    i -= 32;
  }
  while (i - bound >= 8) {
    const uint64_t w = LoadWord(data + i - 8);
    if (w != 0) return i - 8 + LastSetByte(w);
    i -= 8;
  }
  // The byte at bound is not 0; the comparison only guards a broken promise.
  do {
    --i;
  } while (i > bound && data[i] == 0);
  return i;
}

size_t FindTriplePortable(const uint8_t* data, size_t i, size_t n) noexcept {
  while (n - i >= 10) {
    const uint64_t a = LoadWord(data + i), b = LoadWord(data + i + 1);
    const uint64_t c = LoadWord(data + i + 2);
    const uint64_t hits = ZeroBytes((a ^ b) | (b ^ c));
    if (hits != 0) return i + FirstSetByte(hits);
    i += 8;
  }
  for (; i + 2 < n; ++i) {
    if (data[i] == data[i + 1] && data[i] == data[i + 2]) return i;
  }
  return n;
}

size_t RunEndPortable(const uint8_t* data, size_t from, size_t n) noexcept {
  const uint8_t a = data[from];
  const uint64_t pattern = kOnes * a;
  size_t i = from + 1;
  while (n - i >= 8) {
    const uint64_t x = LoadWord(data + i) ^ pattern;
    if (x != 0) return i + FirstSetByte(x);
    i += 8;
  }
  while (i < n && data[i] == a) ++i;
  return i;
}

#ifdef INKBAND_AVX2_PATH

#define INKBAND_AVX2 __attribute__((target("avx2")))

INKBAND_AVX2 inline __m256i Load32(const uint8_t* p) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

INKBAND_AVX2 inline uint32_t ZeroMask(__m256i v) noexcept {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
}

INKBAND_AVX2 size_t FirstNonZeroAvx2(const uint8_t* data, size_t i, size_t to) noexcept {
  while (to - i >= 128) {
    // A blank line is read whole, and so are the lines after it.
    PrefetchAhead(data + i, kZeroScanPrefetchDistance);
    PrefetchAhead(data + i, kZeroScanPrefetchDistance + 64);
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(Load32(data + i), Load32(data + i + 32)),
                        _mm256_or_si256(Load32(data + i + 64), Load32(data + i + 96)));
    if (!_mm256_testz_si256(any, any)) break;
    i += 128;
  }
  while (to - i >= 32) {
    const uint32_t inked = ~ZeroMask(Load32(data + i));
    if (inked != 0) return i + static_cast<size_t>(std::countr_zero(inked));
    i += 32;
  }
  return FirstNonZeroPortable(data, i, to);
}

INKBAND_AVX2 size_t LastNonZeroAvx2(const uint8_t* data, size_t bound, size_t i) noexcept {
  while (i - bound >= 128) {
    const uint8_t* p = data + i - 128;
    const __m256i any = _mm256_or_si256(_mm256_or_si256(Load32(p), Load32(p + 32)),
                                        _mm256_or_si256(Load32(p + 64), Load32(p + 96)));
    if (!_mm256_testz_si256(any, any)) break;
    i -= 128;
  }
  while (i - bound >= 32) {
    const uint32_t inked = ~ZeroMask(Load32(data + i - 32));
    if (inked != 0) return i - 32 + static_cast<size_t>(31 - std::countl_zero(inked));
    i -= 32;
  }
  return LastNonZeroPortable(data, bound, i);
}

INKBAND_AVX2 size_t FindTripleAvx2(const uint8_t* data, size_t i, size_t n) noexcept {
  while (n - i >= 66) {
    const __m256i a = Load32(data + i), b = Load32(data + i + 1), c = Load32(data + i + 2);
    const __m256i d = Load32(data + i + 32), e = Load32(data + i + 33), f = Load32(data + i + 34);
    const __m256i lo = _mm256_and_si256(_mm256_cmpeq_epi8(a, b), _mm256_cmpeq_epi8(b, c));
    const __m256i hi = _mm256_and_si256(_mm256_cmpeq_epi8(d, e), _mm256_cmpeq_epi8(e, f));
    const uint64_t hits = static_cast<uint32_t>(_mm256_movemask_epi8(lo)) |
                          static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi)))
                              << 32;
    if (hits != 0) return i + static_cast<size_t>(std::countr_zero(hits));
    i += 64;
  }
  return FindTriplePortable(data, i, n);
}

INKBAND_AVX2 size_t RunEndAvx2(const uint8_t* data, size_t from, size_t n) noexcept {
  const __m256i pattern = _mm256_set1_epi8(static_cast<char>(data[from]));
  size_t i = from + 1;
  // Most runs are short: settle them with one word before using vectors.
  if (n - i >= 8) {
    const uint64_t x = LoadWord(data + i) ^ (kOnes * data[from]);
    if (x != 0) return i + FirstSetByte(x);
    i += 8;
  }
  while (n - i >= 32) {
    const uint32_t other =
        ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(Load32(data + i), pattern)));
    if (other != 0) return i + static_cast<size_t>(std::countr_zero(other));
    i += 32;
  }
  if (i == n) return n;
  // The tail measured from its own first byte, which still equals the run.
  return data[i] == data[from] ? RunEndPortable(data, i, n) : i;
}

#endif

#ifdef INKBAND_AVX2_PATH
// The scans' vector code serves both x86-64 paths.
inline bool UsesAvx2(ScanPath path) noexcept {
  return path == ScanPath::kAvx2 || path == ScanPath::kAvx512;
}
#endif

// Both answer no where the vector paths are not built.
bool CpuHasAvx2() noexcept { return CpuHas(CpuFeature::kAvx2); }

// The NEON path exists where PackBits's run maps are built with NEON, and
// runs where the CPU has it (every AArch64 CPU, some 32-bit ARM ones).
bool CpuHasNeon() noexcept {
#ifdef INKBAND_NEON_CODE
  return CpuHas(CpuFeature::kNeon);
#else
  return false;
#endif
}

bool CpuHasAvx512() noexcept {
  return CpuHasAll(CpuFeature::kAvx2, CpuFeature::kAvx512f, CpuFeature::kAvx512bw,
                   CpuFeature::kAvx512vl, CpuFeature::kAvx512vbmi, CpuFeature::kBmi2);
}

}  // namespace

bool ScanPathAvailable(ScanPath path) noexcept {
  switch (path) {
    case ScanPath::kPortable:
      return true;
    case ScanPath::kAvx2:
      return CpuHasAvx2();
    case ScanPath::kAvx512:
      return CpuHasAvx512();
    case ScanPath::kNeon:
      return CpuHasNeon();
  }
  return false;
}

ScanPath BestScanPath() noexcept {
  if (CpuHasNeon()) return ScanPath::kNeon;
  if (CpuHasAvx512()) return ScanPath::kAvx512;
  return CpuHasAvx2() ? ScanPath::kAvx2 : ScanPath::kPortable;
}

size_t FirstNonZero(const uint8_t* data, size_t from, size_t to, ScanPath path) noexcept {
  if (from >= to) return from;
#ifdef INKBAND_AVX2_PATH
  if (UsesAvx2(path)) return FirstNonZeroAvx2(data, from, to);
#endif
  (void)path;
  return FirstNonZeroPortable(data, from, to);
}

size_t LastNonZero(const uint8_t* data, size_t bound, size_t to, ScanPath path) noexcept {
  if (to <= bound) return bound;
#ifdef INKBAND_AVX2_PATH
  if (UsesAvx2(path)) return LastNonZeroAvx2(data, bound, to);
#endif
  (void)path;
  return LastNonZeroPortable(data, bound, to);
}

size_t FindTriple(const uint8_t* data, size_t from, size_t n, ScanPath path) noexcept {
  if (from >= n) return n;
#ifdef INKBAND_AVX2_PATH
  if (UsesAvx2(path)) return FindTripleAvx2(data, from, n);
#endif
  (void)path;
  return FindTriplePortable(data, from, n);
}

size_t RunEnd(const uint8_t* data, size_t from, size_t n, ScanPath path) noexcept {
  if (from >= n) return n;
#ifdef INKBAND_AVX2_PATH
  if (UsesAvx2(path)) return RunEndAvx2(data, from, n);
#endif
  (void)path;
  return RunEndPortable(data, from, n);
}

}  // namespace inkband
