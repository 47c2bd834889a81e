#include "encode/dot_pack.h"

#include <array>
#include <type_traits>

#include "encode/byte_scan.h"
#include "encode/byte_words.h"
#include "encode/dot_code_tables.h"
#include "encode/dot_pack_neon.h"

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define INKBAND_AVX512_PACKER 1
#define INKBAND_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2")))
#define INKBAND_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#endif

namespace inkband {
namespace {

// A group of three bytes holds six pixels; each output byte codes three of
// them, so every output byte is one lookup by the 12 bits of its three pixels
// (p1 p2 p3 or p4 p5 p6, earlier pixel in the higher bits). The tables below
// are derived at compile time from the small code tables and give the same
// bytes as looking the pixels up one by one.

// Five-level, first byte: the pair code of the whole byte g1 and the low
// three bits of p3.
constexpr std::array<uint8_t, 4096> MakeFiveFirst() {
  std::array<uint8_t, 4096> table{};
  for (size_t i = 0; i < 4096; ++i) {
    table[i] = static_cast<uint8_t>(PairCodeTable[i >> 4] | (i & 7));
  }
  return table;
}

// Five-level, second byte: the pair code of (p4 mod 8, p5 mod 8) and the low
// three bits of p6.
constexpr std::array<uint8_t, 4096> MakeFiveSecond() {
  std::array<uint8_t, 4096> table{};
  for (size_t i = 0; i < 4096; ++i) {
    const size_t pair = ((i >> 8) & 7) << 4 | ((i >> 4) & 7);
    table[i] = static_cast<uint8_t>(PairCodeTable[pair] | (i & 7));
  }
  return table;
}

// Six-level: the upper-half bits of the three pixels in bits 7-5 and their
// ternary triple in bits 4-0. A level above 5 has no digits; it makes the
// ternary field 31, a value no valid group produces, so the fault shows.
constexpr std::array<uint8_t, 4096> MakeSixTriple() {
  std::array<uint8_t, 4096> table{};
  for (size_t i = 0; i < 4096; ++i) {
    const size_t levels[3] = {i >> 8, (i >> 4) & 15, i & 15};
    int high = 0;
    size_t digits = 0;
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      const uint8_t split = levels[k] < 8 ? LevelDigitTable[levels[k]] : 0xff;
      if (split == 0xff) valid = false;
      high = high << 1 | ((split >> 2) & 1);
      digits = digits << 2 | (split & 3);
    }
    const int ternary = valid ? TernaryTripleTable[digits] : 0x1f;
    table[i] = static_cast<uint8_t>(high << 5 | ternary);
  }
  return table;
}

constexpr std::array<uint8_t, 4096> kFiveFirst = MakeFiveFirst();
constexpr std::array<uint8_t, 4096> kFiveSecond = MakeFiveSecond();
constexpr std::array<uint8_t, 4096> kSixTriple = MakeSixTriple();

#ifdef INKBAND_AVX512_PACKER

// 32 groups per step: 96 line bytes become 64 code bytes. Output byte m codes
// pixels 3m, 3m + 1 and 3m + 2, which lie in line bytes b = 3m / 2 (rounded
// down) and b + 1: for even m the high and low nibble of b and the high
// nibble of b + 1, for odd m the low nibble of b and both nibbles of b + 1.
// Two byte permutes fetch b and b + 1 for every m; masks pick the nibbles.
//
//   X = line[b], Y = line[b + 1]       m even       m odd
//   first pixel  n1                    X >> 4       X & 15
//   second pixel n2                    X & 15       Y >> 4
//   third pixel  n3                    Y >> 4       Y & 15
struct GroupNibbles {
  __m512i n1, n2, n3;
  __mmask64 odd;
};

constexpr std::array<uint8_t, 64> MakeFirstByteIndex() {
  std::array<uint8_t, 64> index{};
  for (int m = 0; m < 64; ++m) index[static_cast<size_t>(m)] = static_cast<uint8_t>(3 * m / 2);
  return index;
}
constexpr std::array<uint8_t, 64> kFirstByteIndex = MakeFirstByteIndex();

// groups (1 to 32): only their 3 * groups bytes are read.
INKBAND_AVX512 inline GroupNibbles LoadGroups(const uint8_t* p, int groups) noexcept {
  const auto bytes = static_cast<unsigned>(3 * groups);
  const __m512i low = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, bytes), p);
  const __m512i high =
      _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, bytes > 64 ? bytes - 64 : 0), p + 64);
  const __m512i index = _mm512_loadu_si512(kFirstByteIndex.data());
  const __m512i x = _mm512_permutex2var_epi8(low, index, high);
  const __m512i y =
      _mm512_permutex2var_epi8(low, _mm512_add_epi8(index, _mm512_set1_epi8(1)), high);
  const __m512i nibble = _mm512_set1_epi8(15);
  const __m512i xHigh = _mm512_and_si512(_mm512_srli_epi16(x, 4), nibble);
  const __m512i xLow = _mm512_and_si512(x, nibble);
  const __m512i yHigh = _mm512_and_si512(_mm512_srli_epi16(y, 4), nibble);
  const __m512i yLow = _mm512_and_si512(y, nibble);
  const __mmask64 odd = 0xaaaaaaaaaaaaaaaaull;
  return {_mm512_mask_blend_epi8(odd, xHigh, xLow), _mm512_mask_blend_epi8(odd, xLow, yHigh),
          _mm512_mask_blend_epi8(odd, yHigh, yLow), odd};
}

// A 16-entry table repeated in each 128-bit lane, for byte shuffles.
template <class Entry>
constexpr std::array<uint8_t, 64> LaneTable(Entry entry) {
  std::array<uint8_t, 64> table{};
  for (int i = 0; i < 64; ++i) table[static_cast<size_t>(i)] = entry(i & 15);
  return table;
}

// Six-level: a code byte is the sum of one part per pixel, the upper-half
// bit in bit 7, 6 or 5 and the ternary digit times 9, 3 or 1 (the sum of
// digits stays below 32, so nothing carries into the upper bits). A level
// above 5 adds its upper-half bit and no digit, and then forces the ternary
// field to 31, as the scalar group table does.
constexpr uint8_t SixPart(int level, int position) {
  const uint8_t split = level < 8 ? LevelDigitTable[static_cast<size_t>(level)] : 0xff;
  const int high = (split >> 2) & 1;
  const int digit = split == 0xff ? 0 : (split & 3);
  const int weight = position == 0 ? 9 : position == 1 ? 3 : 1;
  return static_cast<uint8_t>(high << (7 - position) | digit * weight);
}
constexpr std::array<uint8_t, 64> kSixPart1 = LaneTable([](int v) { return SixPart(v, 0); });
constexpr std::array<uint8_t, 64> kSixPart2 = LaneTable([](int v) { return SixPart(v, 1); });
constexpr std::array<uint8_t, 64> kSixPart3 = LaneTable([](int v) { return SixPart(v, 2); });
constexpr std::array<uint8_t, 64> kSixInvalid =
    LaneTable([](int v) { return static_cast<uint8_t>(v > 5 ? 0x1f : 0); });

INKBAND_AVX512 inline __m512i Lookup(const std::array<uint8_t, 64>& table, __m512i index) noexcept {
  return _mm512_shuffle_epi8(_mm512_loadu_si512(table.data()), index);
}

// Codes groups (1 to 32) groups and writes exactly their 2 * groups bytes.
INKBAND_AVX512 void SixLevelGroups(uint8_t* out, const uint8_t* in, int groups) noexcept {
  const GroupNibbles g = LoadGroups(in, groups);
  const __m512i sum = _mm512_add_epi8(
      _mm512_add_epi8(Lookup(kSixPart1, g.n1), Lookup(kSixPart2, g.n2)), Lookup(kSixPart3, g.n3));
  const __m512i highest = _mm512_max_epu8(_mm512_max_epu8(g.n1, g.n2), g.n3);
  _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, static_cast<unsigned>(2 * groups)),
                          _mm512_or_si512(sum, Lookup(kSixInvalid, highest)));
}

// Five-level: the pair code of (n1, n2) from one 64-entry table indexed by
// the low three bits of each, and the low three bits of n3. The first byte
// of a group (even m) takes the whole nibbles, so a pair with a level of 8
// or more there has code 0; the second byte takes the levels mod 8.
constexpr std::array<uint8_t, 64> MakeFivePairs() {
  std::array<uint8_t, 64> table{};
  for (int i = 0; i < 64; ++i)
    table[static_cast<size_t>(i)] = PairCodeTable[static_cast<size_t>((i >> 3) << 4 | (i & 7))];
  return table;
}
constexpr std::array<uint8_t, 64> kFivePairs = MakeFivePairs();

INKBAND_AVX512 void FiveLevelGroups(uint8_t* out, const uint8_t* in, int groups) noexcept {
  const GroupNibbles g = LoadGroups(in, groups);
  const __m512i low3 = _mm512_set1_epi8(7);
  const __m512i index = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(g.n1, low3), 3),
                                        _mm512_and_si512(g.n2, low3));
  const __mmask64 wide =
      _mm512_test_epi8_mask(_mm512_or_si512(g.n1, g.n2), _mm512_set1_epi8(8)) & ~g.odd;
  const __m512i pair = _mm512_maskz_permutexvar_epi8(static_cast<__mmask64>(~wide), index,
                                                     _mm512_loadu_si512(kFivePairs.data()));
  _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, static_cast<unsigned>(2 * groups)),
                          _mm512_or_si512(pair, _mm512_and_si512(g.n3, low3)));
}

// 16 groups per step with AVX2: 48 line bytes become 32 code bytes, each
// 128-bit lane coding eight groups (24 line bytes) with byte shuffles, which
// stay inside a lane. A lane holds the first 16 of its bytes in one source
// and the last 16 in another; for each output byte m one shuffle fetches X
// (line byte 3m / 2) or Y (the byte after it) from the source that has it
// and the other gives 0 (index 0x80), so an OR joins them. The nibbles are
// those of the AVX-512 step above.
constexpr uint8_t kFromOther = 0x80;

// Lane-local output byte m (0 to 15): source 0 holds lane bytes 0-15,
// source 1 lane bytes 8-23.
constexpr std::array<uint8_t, 32> MakeLaneIndex(int source, int offset) {
  std::array<uint8_t, 32> index{};
  for (int i = 0; i < 32; ++i) {
    const int m = i & 15;
    const int b = 3 * m / 2 + offset;
    // Bytes 8 to 15 are in both; source 0 takes them.
    const bool inFirst = b < 16;
    const bool here = source == 0 ? inFirst : !inFirst;
    index[static_cast<size_t>(i)] =
        here ? static_cast<uint8_t>(source == 0 ? b : b - 8) : kFromOther;
  }
  return index;
}
constexpr std::array<uint8_t, 32> kX0 = MakeLaneIndex(0, 0);
constexpr std::array<uint8_t, 32> kX1 = MakeLaneIndex(1, 0);
constexpr std::array<uint8_t, 32> kY0 = MakeLaneIndex(0, 1);
constexpr std::array<uint8_t, 32> kY1 = MakeLaneIndex(1, 1);

struct GroupNibbles256 {
  __m256i n1, n2, n3;
  __m256i odd;  // 0xFF in the bytes of odd m
};

INKBAND_AVX2 inline __m256i Load256(const uint8_t* p) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

INKBAND_AVX2 inline __m256i TwoLanes(const uint8_t* low, const uint8_t* high) noexcept {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Reads exactly the 48 bytes of 16 groups.
INKBAND_AVX2 inline GroupNibbles256 LoadSixteenGroups(const uint8_t* p) noexcept {
  const __m256i s0 = TwoLanes(p, p + 24);
  const __m256i s1 = TwoLanes(p + 8, p + 32);
  const __m256i x = _mm256_or_si256(_mm256_shuffle_epi8(s0, Load256(kX0.data())),
                                    _mm256_shuffle_epi8(s1, Load256(kX1.data())));
  const __m256i y = _mm256_or_si256(_mm256_shuffle_epi8(s0, Load256(kY0.data())),
                                    _mm256_shuffle_epi8(s1, Load256(kY1.data())));
  const __m256i nibble = _mm256_set1_epi8(15);
  const __m256i xHigh = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
  const __m256i xLow = _mm256_and_si256(x, nibble);
  const __m256i yHigh = _mm256_and_si256(_mm256_srli_epi16(y, 4), nibble);
  const __m256i yLow = _mm256_and_si256(y, nibble);
  const __m256i odd = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
  return {_mm256_blendv_epi8(xHigh, xLow, odd), _mm256_blendv_epi8(xLow, yHigh, odd),
          _mm256_blendv_epi8(yHigh, yLow, odd), odd};
}

INKBAND_AVX2 inline __m256i Lookup256(const std::array<uint8_t, 64>& table,
                                      __m256i index) noexcept {
  return _mm256_shuffle_epi8(Load256(table.data()), index);
}

// Codes 16 groups and writes their 32 bytes.
INKBAND_AVX2 void SixLevelSixteenGroups(uint8_t* out, const uint8_t* in) noexcept {
  const GroupNibbles256 g = LoadSixteenGroups(in);
  const __m256i sum =
      _mm256_add_epi8(_mm256_add_epi8(Lookup256(kSixPart1, g.n1), Lookup256(kSixPart2, g.n2)),
                      Lookup256(kSixPart3, g.n3));
  const __m256i highest = _mm256_max_epu8(_mm256_max_epu8(g.n1, g.n2), g.n3);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_or_si256(sum, Lookup256(kSixInvalid, highest)));
}

// Five-level: the 64-entry pair table as four 16-entry rows; each row's
// shuffle gets index 0x80 (giving 0) wherever the pair is in another row.
INKBAND_AVX2 void FiveLevelSixteenGroups(uint8_t* out, const uint8_t* in) noexcept {
  const GroupNibbles256 g = LoadSixteenGroups(in);
  const __m256i low3 = _mm256_set1_epi8(7);
  const __m256i index = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(g.n1, low3), 3),
                                        _mm256_and_si256(g.n2, low3));
  const __m256i column = _mm256_and_si256(index, _mm256_set1_epi8(15));
  const __m256i row = _mm256_and_si256(_mm256_srli_epi16(index, 4), _mm256_set1_epi8(3));
  __m256i pair = _mm256_setzero_si256();
  for (int r = 0; r < 4; ++r) {
    const __m256i table = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFivePairs.data() + 16 * r)));
    const __m256i other =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(row, _mm256_set1_epi8(static_cast<char>(r))),
                            _mm256_set1_epi8(static_cast<char>(kFromOther)));
    pair = _mm256_or_si256(pair, _mm256_shuffle_epi8(table, _mm256_or_si256(column, other)));
  }
  // The first byte of a group takes whole nibbles: a level of 8 or more
  // there gives pair code 0.
  const __m256i eight = _mm256_set1_epi8(8);
  const __m256i wide = _mm256_andnot_si256(
      g.odd, _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_or_si256(g.n1, g.n2), eight), eight));
  pair = _mm256_andnot_si256(wide, pair);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_or_si256(pair, _mm256_and_si256(g.n3, low3)));
}

#endif

// Both packers index their tables by 12-bit fields: First by bits 23-12 of a
// group's 24 bits and Second by bits 11-0.
constexpr size_t HighField(uint8_t g1, uint8_t g2) { return size_t{g1} << 4 | size_t{g2} >> 4; }
constexpr size_t LowField(uint8_t g2, uint8_t g3) { return (size_t{g2} & 15) << 8 | g3; }

struct FiveLevel {
#ifdef INKBAND_AVX512_PACKER
  INKBAND_AVX512 static void Groups(uint8_t* out, const uint8_t* in, int groups) noexcept {
    FiveLevelGroups(out, in, groups);
  }
  INKBAND_AVX2 static void SixteenGroups(uint8_t* out, const uint8_t* in) noexcept {
    FiveLevelSixteenGroups(out, in);
  }
#endif
  static constexpr const uint8_t* kFirst = kFiveFirst.data();
  static constexpr const uint8_t* kSecond = kFiveSecond.data();
  static uint8_t First(uint8_t g1, uint8_t g2) noexcept { return kFiveFirst[HighField(g1, g2)]; }
  static uint8_t Second(uint8_t g2, uint8_t g3) noexcept { return kFiveSecond[LowField(g2, g3)]; }
};

struct SixLevel {
#ifdef INKBAND_AVX512_PACKER
  INKBAND_AVX512 static void Groups(uint8_t* out, const uint8_t* in, int groups) noexcept {
    SixLevelGroups(out, in, groups);
  }
  INKBAND_AVX2 static void SixteenGroups(uint8_t* out, const uint8_t* in) noexcept {
    SixLevelSixteenGroups(out, in);
  }
#endif
  static constexpr const uint8_t* kFirst = kSixTriple.data();
  static constexpr const uint8_t* kSecond = kSixTriple.data();
  static uint8_t First(uint8_t g1, uint8_t g2) noexcept { return kSixTriple[HighField(g1, g2)]; }
  static uint8_t Second(uint8_t g2, uint8_t g3) noexcept { return kSixTriple[LowField(g2, g3)]; }
};

// The span as the byte sequence S of its groups (see PackSpan).
//
//   line:  | group j = bytes 3j..3j+2 | ...
//   S:     r zero bytes | edges[0] | in[1] .. in[count-2] | last
//          (r = offset mod 3; last = edges[1], or in[count-1] when edges[1]
//          is 0; with count 1, S ends after edges[0])
class SpanBytes {
 public:
  SpanBytes(const uint8_t* in, int count, const uint8_t* edges, int r) noexcept
      : in_(in), r_(r), n_(r + count), first_(edges[0]) {
    last_ = count >= 2 ? (edges[1] != 0 ? edges[1] : in[count - 1]) : edges[0];
  }
  int size() const noexcept { return n_; }
  uint8_t operator[](int i) const noexcept {
    if (i >= n_) return 0;  // completion of a short group
    if (i < r_) return 0;
    if (i == r_) return first_;
    if (i == n_ - 1) return last_;
    return in_[i - r_];
  }

 private:
  const uint8_t* in_;
  int r_;
  int n_;
  uint8_t first_;
  uint8_t last_;
};

template <class Code>
int PackSpan(ScanPath path, uint8_t* out, const uint8_t* in, int16_t count, const uint8_t* edges,
             int16_t offset) noexcept {
  // Outside what the callers guarantee: write nothing rather than read wild.
  if (out == nullptr || edges == nullptr || count < 1 || offset < 0 || (count >= 2 && !in)) {
    return 0;
  }
  const SpanBytes s(in, count, edges, offset % 3);
  const int n = s.size();

  if (n < 3) {
    const uint8_t g1 = s[0], g2 = s[1], g3 = s[2];
    if ((g1 | g2 | g3) == 0) return 0;
    out[0] = Code::First(g1, g2);
    out[1] = Code::Second(g2, g3);
    return 2;
  }

  const int groups = n / 3;
  int written = 0;
  auto emitFull = [&](uint8_t g1, uint8_t g2, uint8_t g3) {
    out[written] = Code::First(g1, g2);
    out[written + 1] = Code::Second(g2, g3);
    written += 2;
  };

  emitFull(s[0], s[1], s[2]);
  // Groups whose bytes are all plain line bytes (S index 3g + 2 <= n - 2)
  // read the line directly.
  const int plainEnd = groups < (n - 4) / 3 + 1 ? groups : (n - 4) / 3 + 1;
  const int r = offset % 3;
  int g = 1;
#ifdef INKBAND_AVX512_PACKER
  // 32 groups per step, then the rest of the plain groups (fewer than 32)
  // in one masked step. Plain groups lie before the span's last byte, so
  // the steps read only line bytes. The packer is the first to read the
  // middle of a line (trimming reads its ends), so it asks for the bytes
  // ahead.
  if (path == ScanPath::kAvx512) {
    for (; g + 32 <= plainEnd; g += 32) {
      PrefetchAhead(in + 3 * g - r, kPrefetchDistance);
      PrefetchAhead(in + 3 * g - r, kPrefetchDistance + 64);
      Code::Groups(out + written, in + 3 * g - r, 32);
      written += 64;
    }
    if (g < plainEnd) {
      Code::Groups(out + written, in + 3 * g - r, plainEnd - g);
      written += 2 * (plainEnd - g);
      g = plainEnd;
    }
  }
  // 16 groups per step; the rest of the plain groups go on below.
  if (path == ScanPath::kAvx2) {
    for (; g + 16 <= plainEnd; g += 16) {
      PrefetchAhead(in + 3 * g - r, kPrefetchDistance);
      Code::SixteenGroups(out + written, in + 3 * g - r);
      written += 32;
    }
  }
#endif
#ifdef INKBAND_NEON_CODE
  // 16 groups per step; the rest of the plain groups go on below.
  if (path == ScanPath::kNeon) {
    for (; g + 16 <= plainEnd; g += 16) {
      if constexpr (std::is_same_v<Code, FiveLevel>) {
        neon_pack::FiveLevelGroups(out + written, in + 3 * g - r);
      } else {
        neon_pack::SixLevelGroups(out + written, in + 3 * g - r);
      }
      written += 32;
    }
  }
#endif
  (void)path;
  // Two groups from one 8-byte load while the load stays inside the span
  // (before its last byte, which the caller may have replaced).
  for (; g + 1 < plainEnd && 3 * g - r + 8 <= count - 1; g += 2) {
    const uint64_t w = LoadHighFirst(in + 3 * g - r);
    out[written] = Code::kFirst[(w >> 52) & 0xfff];
    out[written + 1] = Code::kSecond[(w >> 40) & 0xfff];
    out[written + 2] = Code::kFirst[(w >> 28) & 0xfff];
    out[written + 3] = Code::kSecond[(w >> 16) & 0xfff];
    written += 4;
  }
  for (; g < plainEnd; ++g) {
    const uint8_t* p = in + 3 * g - r;
    emitFull(p[0], p[1], p[2]);
  }
  for (; g < groups; ++g) emitFull(s[3 * g], s[3 * g + 1], s[3 * g + 2]);

  if (n % 3 != 0) {
    const uint8_t g1 = s[3 * groups], g2 = s[3 * groups + 1];
    if ((g1 | g2) != 0) {
      out[written++] = Code::First(g1, g2);
      const uint8_t second = Code::Second(g2, 0);
      if (second != 0) out[written++] = second;
    }
  }
  return written;
}

}  // namespace

int PackFiveLevelOn(ScanPath path, uint8_t* out, const uint8_t* in, int16_t count,
                    const uint8_t* edges, int16_t offset) noexcept {
  return PackSpan<FiveLevel>(path, out, in, count, edges, offset);
}

int PackSixLevelOn(ScanPath path, uint8_t* out, const uint8_t* in, int16_t count,
                   const uint8_t* edges, int16_t offset) noexcept {
  return PackSpan<SixLevel>(path, out, in, count, edges, offset);
}

int PackFiveLevel(uint8_t* out, const uint8_t* in, int16_t count, const OutputContext* context,
                  const uint8_t* edges, int16_t offset) noexcept {
  (void)context;
  return PackSpan<FiveLevel>(BestScanPath(), out, in, count, edges, offset);
}

int PackSixLevel(uint8_t* out, const uint8_t* in, int16_t count, const OutputContext* context,
                 const uint8_t* edges, int16_t offset) noexcept {
  (void)context;
  return PackSpan<SixLevel>(BestScanPath(), out, in, count, edges, offset);
}

const PackerFn kPackers[2] = {PackFiveLevel, PackSixLevel};

}  // namespace inkband
