#include "encode/packbits.h"

#include <bit>
#include <cstring>

#include "encode/byte_scan.h"
#include "encode/byte_words.h"

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define INKBAND_AVX2_ENCODER 1
#define INKBAND_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#endif

namespace inkband {
namespace {

constexpr size_t kMaxLiteral = 128;
constexpr size_t kMaxRepeat = 128;

// The encoder works run first. Runs of three or more equal bytes always
// become repeat units and close any open literal run, so the input splits
// into such runs (found with wide scans) and the stretches between them,
// which hold only single bytes and pairs. Inside a stretch every pair of
// equal neighbours is a pair unit (three equal bytes cannot occur), so a
// literal run starting at x can be sized with two comparisons:
//
//   pair at x + 126  -> the run keeps 126 bytes; the pair opens a new run
//   pair at x + 127  -> the run keeps 127 bytes; the pair opens a new run
//   otherwise        -> the run keeps 128 bytes (or what is left of the
//                       stretch), closed at 128, and the next one is fresh
//
// A pair at the very start of a fresh literal run is the repeat unit FF b
// instead. That is the whole rule set of the byte-at-a-time encoder, so the
// output is the same, byte for byte.
class Writer {
 public:
  explicit Writer(uint8_t* out) noexcept : out_(out), at_(out) {}
  void Literal(const uint8_t* bytes, size_t length) noexcept {
    *at_++ = static_cast<uint8_t>(length - 1);
    // Full literal runs are the common case in noise: a fixed-size copy.
    if (length == kMaxLiteral) {
      std::memcpy(at_, bytes, kMaxLiteral);
    } else {
      std::memcpy(at_, bytes, length);
    }
    at_ += length;
  }
  void Repeat(uint8_t value, size_t length) noexcept {
    at_[0] = static_cast<uint8_t>(257 - length);
    at_[1] = value;
    at_ += 2;
  }
  int Written() const noexcept { return static_cast<int>(at_ - out_); }

 private:
  uint8_t* out_;
  uint8_t* at_;
};

// Codes the stretch [x, end) that holds no three equal bytes. The byte at
// end, when end < n, starts a run of three and differs from in[end - 1].
inline void EncodeStretch(Writer& w, const uint8_t* in, size_t x, size_t end) noexcept {
  bool fresh = true;
  while (x < end) {
    const size_t left = end - x;
    if (fresh && left >= 2 && in[x] == in[x + 1]) {
      w.Repeat(in[x], 2);
      x += 2;
      continue;
    }
    size_t take;
    if (left > 127 && in[x + 126] == in[x + 127]) {
      take = 126;
      fresh = false;
    } else if (left > 128 && in[x + 127] == in[x + 128]) {
      take = 127;
      fresh = false;
    } else if (left >= kMaxLiteral) {
      take = kMaxLiteral;
      fresh = true;
    } else {
      take = left;
    }
    w.Literal(in + x, take);
    x += take;
  }
}

// The end of the run of at least three bytes starting at run. Most runs are
// short, so the first words are compared here; a long run goes on to the
// wide scan.
inline size_t RunEndFrom(const uint8_t* in, size_t run, size_t n, ScanPath path) noexcept {
  const uint64_t pattern = kByteOnes * in[run];
  size_t i = run + 3;
  for (int word = 0; word < 4 && n - i >= 8; ++word) {
    const uint64_t other = LoadLowFirst(in + i) ^ pattern;
    if (other != 0) return i + FirstSetByte(other);
    i += 8;
  }
  if (n - i < 8) {
    while (i < n && in[i] == in[run]) ++i;
    return i;
  }
  return RunEnd(in, i - 1, n, path);
}

// Codes the run [run, end) of three or more equal bytes and returns where
// the next stretch starts.
inline size_t EncodeRun(Writer& w, const uint8_t* in, size_t run, size_t end) noexcept {
  const uint8_t value = in[run];
  size_t length = end - run;
  while (length > kMaxRepeat) {
    w.Repeat(value, kMaxRepeat);
    length -= kMaxRepeat;
  }
  if (length == 1) {
    // 128 k + 1 equal bytes: the last one opens a literal run. It differs
    // from the byte after it, so the next stretch starting on it opens the
    // same literal run.
    return end - 1;
  }
  w.Repeat(value, length);
  return end;
}

int EncodeRunFirst(uint8_t* out, const uint8_t* in, size_t n, ScanPath path) noexcept {
  Writer w(out);
  size_t x = 0;
  while (x < n) {
    // In flat areas the next run often starts right away.
    size_t run;
    if (n - x >= 3 && in[x] == in[x + 1] && in[x] == in[x + 2]) {
      run = x;
    } else {
      run = FindTriple(in, x, n, path);
      EncodeStretch(w, in, x, run);
      if (run == n) break;
    }
    x = EncodeRun(w, in, run, RunEndFrom(in, run, n, path));
  }
  return w.Written();
}

#ifdef INKBAND_AVX2_ENCODER

// The longest input the AVX2 encoder maps at once; longer ones (beyond the
// callers' 32767) take the portable path.
constexpr size_t kMaskedMax = 32768;
constexpr size_t kMaskWords = kMaskedMax / 64;

// A bitmap of the whole input: bit k says that bytes k and k + 1 are equal,
// so two neighbouring bits show a run of three. It is built in one vector
// pass (about the cost of copying the line); runs and the starts of runs of
// three are then found with a bit scan each, however many the input holds.
//
//   word w of each map:  bytes 64 w .. 64 w + 63 (each compared with the
//                        byte after it); bits that would compare a byte at
//                        or past n are 0, and word (n + 63) / 64 is 0
class RunMaps {
 public:
  INKBAND_AVX2 RunMaps(const uint8_t* in, size_t n) noexcept : n_(n) {
    const size_t words = (n + 63) / 64;
    size_t w = 0;
    for (; 64 * w + 65 < n; ++w) same_[w] = SameBits(in + 64 * w);
    for (; w < words; ++w) {
      // The last words: the bytes left, copied into a zeroed block.
      const size_t left = n - 64 * w;
      alignas(32) uint8_t block[96];
      const __m256i zero = _mm256_setzero_si256();
      _mm256_store_si256(reinterpret_cast<__m256i*>(block), zero);
      _mm256_store_si256(reinterpret_cast<__m256i*>(block + 32), zero);
      _mm256_store_si256(reinterpret_cast<__m256i*>(block + 64), zero);
      std::memcpy(block, in + 64 * w, left < 66 ? left : 66);
      uint64_t same = SameBits(block);
      if (left - 1 < 64) same &= (uint64_t{1} << (left - 1)) - 1;
      same_[w] = same;
    }
    same_[words] = 0;
    words_ = words;
  }

  // The first j >= x with in[j] == in[j + 1] == in[j + 2], or n.
  size_t NextTriple(size_t x) const noexcept {
    size_t w = x / 64;
    const uint64_t hits = Triples(w) >> (x % 64);
    if (hits != 0) return x + static_cast<size_t>(std::countr_zero(hits));
    while (++w < words_) {
      const uint64_t more = Triples(w);
      if (more != 0) return 64 * w + static_cast<size_t>(std::countr_zero(more));
    }
    return n_;
  }

  // The first k > x with in[k] != in[x], or n.
  size_t RunEndOf(size_t x) const noexcept {
    size_t w = x / 64;
    uint64_t breaks = ~same_[w] >> (x % 64);
    while (breaks == 0) breaks = ~same_[++w], x = 64 * w;
    const size_t end = x + static_cast<size_t>(std::countr_zero(breaks)) + 1;
    return end < n_ ? end : n_;
  }

 private:
  // Bit k of word w: bytes 64 w + k, + 1 and + 2 are equal.
  uint64_t Triples(size_t w) const noexcept {
    return same_[w] & ((same_[w] >> 1) | same_[w + 1] << 63);
  }

  // Bit k: p[k] == p[k + 1], for k 0 to 63 (reads p[0] to p[64]).
  INKBAND_AVX2 static uint64_t SameBits(const uint8_t* p) noexcept {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a0, a1))) |
           static_cast<uint64_t>(
               static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b0, b1))))
               << 32;
  }

  size_t n_;
  size_t words_ = 0;
  uint64_t same_[kMaskWords + 1];
};

INKBAND_AVX2 int EncodeAvx2(uint8_t* out, const uint8_t* in, size_t n) noexcept {
  Writer w(out);
  const RunMaps maps(in, n);
  size_t x = 0;
  while (x < n) {
    const size_t run = maps.NextTriple(x);
    EncodeStretch(w, in, x, run);
    if (run == n) break;
    x = EncodeRun(w, in, run, maps.RunEndOf(run + 2));
  }
  return w.Written();
}

#endif

}  // namespace

int PackBitsEncodeOn(ScanPath path, uint8_t* out, const uint8_t* in, uint16_t n) noexcept {
  if (n == 0 || out == nullptr || in == nullptr) return 0;
#ifdef INKBAND_AVX2_ENCODER
  if (path == ScanPath::kAvx2 && n <= kMaskedMax) return EncodeAvx2(out, in, n);
#endif
  return EncodeRunFirst(out, in, n, path);
}

int PackBitsEncode(uint8_t* out, const uint8_t* in, uint16_t n) noexcept {
  return PackBitsEncodeOn(BestScanPath(), out, in, n);
}

uint16_t PackBitsZeroRun(uint8_t* out, int16_t n) noexcept {
  // A count of 0 or less would otherwise come out as a unit that claims
  // bytes which are not there; it codes nothing.
  if (n <= 0 || out == nullptr) return 0;
  int remaining = n;
  uint16_t written = 0;
  while (remaining > 128) {
    out[written] = 0x81;
    out[written + 1] = 0x00;
    written = static_cast<uint16_t>(written + 2);
    remaining -= 128;
  }
  out[written] = static_cast<uint8_t>(1 - remaining);
  out[written + 1] = 0x00;
  return static_cast<uint16_t>(written + 2);
}

}  // namespace inkband
