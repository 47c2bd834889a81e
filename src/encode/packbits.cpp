#include "encode/packbits.h"

#include <bit>
#include <cstring>

#include "encode/byte_scan.h"
#include "encode/byte_words.h"
#include "encode/cpu_features.h"
#include "encode/neon_neighbours.h"

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define INKBAND_AVX2_ENCODER 1
#define INKBAND_AVX2 __attribute__((target("avx2")))
#define INKBAND_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2")))
// AVX2 with the bit-count instructions of every processor that has it.
#define INKBAND_AVX2_BITS __attribute__((target("avx2,bmi,popcnt")))
#include <immintrin.h>
#endif
// The run-map encoder is built with the vector compare its maps need: AVX2
// on x86-64, NEON on ARM.
#if defined(INKBAND_AVX2_ENCODER)
#define INKBAND_MAPPED_ENCODER 1
#define INKBAND_MAPS INKBAND_AVX2
#elif defined(INKBAND_NEON_CODE)
#define INKBAND_MAPPED_ENCODER 1
#define INKBAND_MAPS INKBAND_NEON
#endif

namespace inkband {
namespace {

constexpr size_t kMaxLiteral = 128;
constexpr size_t kMaxRepeat = 128;
// Lines shorter than this take the scalar run-first encoder whatever the path.
constexpr size_t kShortLine = 48;

// Copies length bytes (1 to 128) in fixed-size pieces, the last one ending
// with the bytes and overlapping the one before, so that only those bytes
// are read and written; a copy of a length not known until run time would
// otherwise become a string move or a call, whose start costs more than
// these short copies.
inline void CopyExactly(uint8_t* to, const uint8_t* from, size_t length) noexcept {
  if (length >= 16) {
    for (size_t i = 0; i + 16 < length; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + length - 16, from + length - 16, 16);
  } else if (length >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + length - 8, from + length - 8, 8);
  } else if (length >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + length - 4, from + length - 4, 4);
  } else {
    to[0] = from[0];
    to[length / 2] = from[length / 2];
    to[length - 1] = from[length - 1];
  }
}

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
      CopyExactly(at_, bytes, length);
    }
    at_ += length;
  }
  void Repeat(uint8_t value, size_t length) noexcept {
    at_[0] = static_cast<uint8_t>(257 - length);
    at_[1] = value;
    at_ += 2;
  }
  int Written() const noexcept { return static_cast<int>(at_ - out_); }
  uint8_t* At() const noexcept { return at_; }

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

#ifdef INKBAND_MAPPED_ENCODER

// The longest input the run-map encoder maps at once; longer ones (beyond the
// callers' 32767) take the portable path.
constexpr size_t kMaskedMax = 32768;
constexpr size_t kMaskWords = kMaskedMax / 64;

#ifdef INKBAND_AVX2_ENCODER
// Bit k: p[k] == p[k + 1], for k 0 to 63 (reads p[0] to p[64]).
INKBAND_AVX2 inline uint64_t SameBitsAvx2(const uint8_t* p) noexcept {
  const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a0, a1))) |
         static_cast<uint64_t>(
             static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b0, b1))))
             << 32;
}
#endif

// Word w of an equal-neighbour map (bit k: in[64 w + k] == in[64 w + k + 1])
// where fewer than 65 bytes are left from 64 w, so that a whole-word compare
// would read past the end. The 65 bytes that end the input are compared
// instead and the bits shifted into place, which drops the compares of bytes
// before 64 w and leaves the bits past the last pair 0; an input shorter
// than 65 bytes is compared from a zeroed copy. same(p) gives the bits of
// p[0] to p[64].
template <class SameBits>
__attribute__((always_inline)) inline uint64_t LastSameBits(const uint8_t* in, size_t n, size_t w,
                                                            SameBits same) noexcept {
  const size_t left = n - 64 * w;
  // Two shifts, as one byte left needs a shift by the full 64 bits.
  if (n >= 65) return same(in + n - 65) >> (64 - left) >> 1;
  alignas(32) uint8_t block[96] = {};
  std::memcpy(block, in, n);
  return same(block) & ((uint64_t{1} << (left - 1)) - 1);
}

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
  INKBAND_MAPS RunMaps(const uint8_t* in, size_t n) noexcept : n_(n) {
    const size_t words = (n + 63) / 64;
    size_t w = 0;
    for (; 64 * w + 65 <= n; ++w) same_[w] = SameBits(in + 64 * w);
    if (w < words) same_[w] = LastSameBits(in, n, w, SameBits);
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
#ifdef INKBAND_AVX2_ENCODER
  INKBAND_AVX2 static uint64_t SameBits(const uint8_t* p) noexcept { return SameBitsAvx2(p); }
#else
  INKBAND_NEON static uint64_t SameBits(const uint8_t* p) noexcept { return NeonSameBits(p); }
#endif

  size_t n_;
  size_t words_ = 0;
  uint64_t same_[kMaskWords + 1];
};

INKBAND_MAPS int EncodeWithMaps(uint8_t* out, const uint8_t* in, size_t n) noexcept {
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

#ifdef INKBAND_AVX2_ENCODER

// The run-start encoder, for lines of up to kRunStartsMax bytes, which keeps
// its lists on the stack (longer lines take the run-first encoder; a packed
// A4 line at 600 dpi is 1653 bytes). An equal-neighbour bitmap from vector
// compares gives, for every run of three or more equal bytes, one bit where it starts
// and one where its last triple starts:
//
//   same    bit k: in[k] == in[k + 1]
//   triples = same & (same >> 1)            (bytes k, k + 1, k + 2 equal)
//   starts  = triples & ~(triples << 1)     (a run begins at k)
//   lasts   = triples & ~(triples >> 1)     (a run ends at k + 3)
//
// Both are turned into one list of positions, eight at a time without a
// test per bit, so the coding loop takes run after run with no search and no
// test on the bytes: the stretch before a run of up to 127 bytes is one
// literal run (no pair inside it can reach the 126-byte limit), moved with
// copies that read and write exactly its bytes (masked with AVX-512,
// CopyExactly's overlapping pieces with AVX2), its count
// byte written whatever its length (an empty stretch's is overwritten by
// the run's); a run of up to 256 bytes is coded by arithmetic. Only rare
// shapes branch: a pair at the start of a stretch (a repeat unit of two),
// a stretch longer than 127 bytes and a run longer than 256.
constexpr size_t kRunStartsMax = 4096;
constexpr size_t kRunStartsWords = kRunStartsMax / 64;
// At most one run per three bytes, and eight slots written past the last.
constexpr size_t kRunListSize = kRunStartsMax / 3 + 64;

// Which compares build the run-start encoder's map: 64-byte AVX-512 masks,
// or two 32-byte AVX2 compares per word on CPUs without AVX-512.
struct Avx512Compares {};
struct Avx2Compares {};

class RunBounds {
 public:
  INKBAND_AVX512 RunBounds(Avx512Compares, const uint8_t* in, size_t n) noexcept {
    const size_t words = (n + 63) / 64;
    size_t w = 0;
    for (; 64 * w + 65 <= n; ++w) {
      PrefetchAhead(in + 64 * w, kPrefetchDistance);
      const __m512i a = _mm512_loadu_si512(in + 64 * w);
      const __m512i b = _mm512_loadu_si512(in + 64 * w + 1);
      same_[w] = _mm512_cmpeq_epi8_mask(a, b);
    }
    if (w < words) {
      // The last word: only the input's bytes are read, and none is
      // compared with a byte past the end.
      const size_t left = n - 64 * w;
      const __m512i a =
          _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, static_cast<unsigned>(left)), in + 64 * w);
      const uint64_t pairs = _bzhi_u64(~0ull, static_cast<unsigned>(left - 1));
      const __m512i b = _mm512_maskz_loadu_epi8(pairs, in + 64 * w + 1);
      same_[w] = _mm512_cmpeq_epi8_mask(a, b) & pairs;
    }
    List(words);
  }

  INKBAND_AVX2_BITS RunBounds(Avx2Compares, const uint8_t* in, size_t n) noexcept {
    const size_t words = (n + 63) / 64;
    size_t w = 0;
    for (; 64 * w + 65 <= n; ++w) {
      PrefetchAhead(in + 64 * w, kPrefetchDistance);
      same_[w] = SameBitsAvx2(in + 64 * w);
    }
    if (w < words) same_[w] = LastSameBits(in, n, w, SameBitsAvx2);
    List(words);
  }

  size_t runs() const noexcept { return runs_; }
  size_t Start(size_t i) const noexcept { return bounds_[2 * i]; }
  size_t End(size_t i) const noexcept { return static_cast<size_t>(bounds_[2 * i + 1]) + 2; }
  // Whether bytes k and k + 1 are equal and not the start of a run of three:
  // at the start of a stretch, a pair; at a run's start (an empty stretch),
  // never.
  bool PairAt(size_t k) const noexcept { return (pairs_[k / 64] >> (k % 64) & 1) != 0; }

 private:
  // The list of run bounds from the map's first `words` words.
  __attribute__((always_inline)) inline void List(size_t words) noexcept {
    uint64_t* const same = same_;
    same[words] = same[words + 1] = same[words + 2] = 0;
    // One list for both: a run's start, then one past its last triple (a
    // run of three has its start and last triple at the same byte, and the
    // next run starts at least two bytes later), so the list alternates.
    uint16_t* bound = bounds_;
    uint64_t before = 0;  // the previous word's triples
    uint64_t carry = 0;   // a last triple at bit 63 of the previous word
    uint64_t triples = same[0] & ((same[0] >> 1) | same[1] << 63);
    for (size_t w = 0; w < words; ++w) {
      const uint64_t after = same[w + 1] & ((same[w + 1] >> 1) | same[w + 2] << 63);
      pairs_[w] = same[w] & ~triples;
      // Words without run edges (most of a noisy or a sparse line) cost no
      // list writes.
      if ((triples | carry) != 0) {
        const uint64_t startBits = triples & ~(triples << 1 | before >> 63);
        const uint64_t lastBits = triples & ~(triples >> 1 | after << 63);
        bound = Flatten(bound, startBits | lastBits << 1 | carry, static_cast<uint16_t>(64 * w));
        carry = lastBits >> 63;
      }
      before = triples;
      triples = after;
    }
    runs_ = static_cast<size_t>(bound - bounds_) / 2;
  }

  // Appends the positions of the set bits of bits (plus base), writing eight
  // slots whatever their number so that a word with few bits costs no test.
  __attribute__((always_inline)) static inline uint16_t* Flatten(uint16_t* list, uint64_t bits,
                                                                 uint16_t base) noexcept {
    const int count = std::popcount(bits);
    for (int i = 0; i < 8; ++i) {
      list[i] = static_cast<uint16_t>(base + std::countr_zero(bits));
      bits &= bits - 1;
    }
    if (count > 8) {
      for (int i = 8; i < count; ++i) {
        list[i] = static_cast<uint16_t>(base + std::countr_zero(bits));
        bits &= bits - 1;
      }
    }
    return list + count;
  }

  size_t runs_ = 0;
  uint64_t same_[kRunStartsWords + 3];
  uint64_t pairs_[kRunStartsWords + 1];
  uint16_t bounds_[2 * kRunListSize];
};

// A literal run of the length bytes at in, 1 to 127, or (length 0) only a
// count byte that the next unit overwrites. Masked stores write exactly its
// bytes.
struct MaskedLiterals {
  INKBAND_AVX512 static uint8_t* Short(uint8_t* at, const uint8_t* in, size_t length) noexcept {
    at[0] = static_cast<uint8_t>(length - 1);
    const uint64_t first = _bzhi_u64(~0ull, static_cast<unsigned>(length));
    _mm512_mask_storeu_epi8(at + 1, first, _mm512_maskz_loadu_epi8(first, in));
    if (length > 64) {
      const uint64_t second = _bzhi_u64(~0ull, static_cast<unsigned>(length - 64));
      _mm512_mask_storeu_epi8(at + 65, second, _mm512_maskz_loadu_epi8(second, in + 64));
    }
    return at + length + (length != 0 ? 1 : 0);
  }
};

// The same without byte masks (CopyExactly).
struct OverlappingLiterals {
  static uint8_t* Short(uint8_t* at, const uint8_t* in, size_t length) noexcept {
    at[0] = static_cast<uint8_t>(length - 1);
    if (length == 0) return at;
    CopyExactly(at + 1, in, length);
    return at + length + 1;
  }
};

// The run-start coding loop over the bounds, with the literal copies of the
// path's instruction set.
template <class Literals>
__attribute__((always_inline)) inline int CodeRunStarts(const RunBounds& bounds, uint8_t* out,
                                                        const uint8_t* in, size_t n) noexcept {
  uint8_t* at = out;
  size_t x = 0;
  for (size_t i = 0; i < bounds.runs(); ++i) {
    const size_t run = bounds.Start(i);
    // The stretch [x, run): leading pairs first, each a repeat unit.
    while (bounds.PairAt(x)) {
      at[0] = 0xFF;
      at[1] = in[x];
      at += 2;
      x += 2;
    }
    if (run - x > 127) {
      Writer longStretch(at);
      EncodeStretch(longStretch, in, x, run);
      at = longStretch.At();
    } else {
      at = Literals::Short(at, in + x, run - x);
    }
    // The run [run, end): k units of 128, then the rest r (1 to 128); a
    // rest of 1 is left to open the next stretch's literal run.
    const size_t end = bounds.End(i);
    const uint8_t value = in[run];
    size_t length = end - run;
    while (length > 2 * kMaxRepeat) {
      at[0] = 0x81;
      at[1] = value;
      at += 2;
      length -= kMaxRepeat;
    }
    const size_t full = (length - 1) / kMaxRepeat;  // 0 or 1
    at[0] = 0x81;
    at[1] = value;
    at += 2 * full;
    const size_t rest = length - kMaxRepeat * full;
    at[0] = static_cast<uint8_t>(257 - rest);
    at[1] = value;
    at += rest != 1 ? 2 : 0;
    x = end - (rest == 1 ? 1 : 0);
  }
  Writer tail(at);
  EncodeStretch(tail, in, x, n);
  return static_cast<int>(tail.At() - out);
}

INKBAND_AVX512 int EncodeRunStartsAvx512(uint8_t* out, const uint8_t* in, size_t n) noexcept {
  const RunBounds bounds(Avx512Compares{}, in, n);
  return CodeRunStarts<MaskedLiterals>(bounds, out, in, n);
}

INKBAND_AVX2_BITS int EncodeRunStartsAvx2(uint8_t* out, const uint8_t* in, size_t n) noexcept {
  const RunBounds bounds(Avx2Compares{}, in, n);
  return CodeRunStarts<OverlappingLiterals>(bounds, out, in, n);
}

#endif

#ifdef INKBAND_AVX2_ENCODER
// The AVX2 run-start encoder counts and scans bits with POPCNT and TZCNT,
// which every AVX2 processor has; asked all the same.
bool Avx2BitsAvailable() noexcept {
  return CpuHasAll(CpuFeature::kAvx2, CpuFeature::kBmi1, CpuFeature::kPopcnt);
}
#endif

}  // namespace

int PackBitsEncodeWith(ScanPath path, PackBitsMethod method, uint8_t* out, const uint8_t* in,
                       uint16_t n) noexcept {
  if (n == 0 || out == nullptr || in == nullptr) return 0;
  const bool chosen = method == PackBitsMethod::kChosen || method == PackBitsMethod::kManyRuns;
  // An edge byte or a few bytes cost less byte by byte than a map of them.
  if (n < kShortLine && chosen) return EncodeRunFirst(out, in, n, ScanPath::kPortable);
#ifdef INKBAND_AVX2_ENCODER
  if (n <= kRunStartsMax && method != PackBitsMethod::kRunFirst) {
    if (path == ScanPath::kAvx512) return EncodeRunStartsAvx512(out, in, n);
    // With AVX2 the run-start encoder pays a list entry for every run: it
    // gains on lines of many short runs and literals, the run maps where
    // runs are few (noise, flat areas, text).
    if (path == ScanPath::kAvx2 && method != PackBitsMethod::kChosen && Avx2BitsAvailable()) {
      return EncodeRunStartsAvx2(out, in, n);
    }
  }
#endif
#ifdef INKBAND_MAPPED_ENCODER
  if (path != ScanPath::kPortable && n <= kMaskedMax) return EncodeWithMaps(out, in, n);
#endif
  return EncodeRunFirst(out, in, n, path);
}

int PackBitsEncodeOn(ScanPath path, uint8_t* out, const uint8_t* in, uint16_t n) noexcept {
  return PackBitsEncodeWith(path, PackBitsMethod::kChosen, out, in, n);
}

int PackBitsEncode(uint8_t* out, const uint8_t* in, uint16_t n) noexcept {
  return PackBitsEncodeOn(BestScanPath(), out, in, n);
}

int PackBitsEncodeManyRuns(uint8_t* out, const uint8_t* in, uint16_t n) noexcept {
  return PackBitsEncodeWith(BestScanPath(), PackBitsMethod::kManyRuns, out, in, n);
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
