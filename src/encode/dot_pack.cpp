#include "encode/dot_pack.h"

#include <array>

#include "encode/byte_words.h"
#include "encode/dot_code_tables.h"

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
  for (int i = 0; i < 4096; ++i) {
    table[i] = static_cast<uint8_t>(PairCodeTable[i >> 4] | (i & 7));
  }
  return table;
}

// Five-level, second byte: the pair code of (p4 mod 8, p5 mod 8) and the low
// three bits of p6.
constexpr std::array<uint8_t, 4096> MakeFiveSecond() {
  std::array<uint8_t, 4096> table{};
  for (int i = 0; i < 4096; ++i) {
    const int pair = ((i >> 8) & 7) << 4 | ((i >> 4) & 7);
    table[i] = static_cast<uint8_t>(PairCodeTable[pair] | (i & 7));
  }
  return table;
}

// Six-level: the upper-half bits of the three pixels in bits 7-5 and their
// ternary triple in bits 4-0. A level above 5 has no digits; it makes the
// ternary field 31, a value no valid group produces, so the fault shows.
constexpr std::array<uint8_t, 4096> MakeSixTriple() {
  std::array<uint8_t, 4096> table{};
  for (int i = 0; i < 4096; ++i) {
    const int levels[3] = {i >> 8, (i >> 4) & 15, i & 15};
    int high = 0;
    int digits = 0;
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

// Both packers index their tables by 12-bit fields: First by bits 23-12 of a
// group's 24 bits and Second by bits 11-0.
struct FiveLevel {
  static constexpr const uint8_t* kFirst = kFiveFirst.data();
  static constexpr const uint8_t* kSecond = kFiveSecond.data();
  static uint8_t First(uint8_t g1, uint8_t g2) noexcept { return kFiveFirst[g1 << 4 | g2 >> 4]; }
  static uint8_t Second(uint8_t g2, uint8_t g3) noexcept {
    return kFiveSecond[(g2 & 15) << 8 | g3];
  }
};

struct SixLevel {
  static constexpr const uint8_t* kFirst = kSixTriple.data();
  static constexpr const uint8_t* kSecond = kSixTriple.data();
  static uint8_t First(uint8_t g1, uint8_t g2) noexcept { return kSixTriple[g1 << 4 | g2 >> 4]; }
  static uint8_t Second(uint8_t g2, uint8_t g3) noexcept { return kSixTriple[(g2 & 15) << 8 | g3]; }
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
int PackSpan(uint8_t* out, const uint8_t* in, int16_t count, const uint8_t* edges,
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

int PackFiveLevel(uint8_t* out, const uint8_t* in, int16_t count, const OutputContext* context,
                  const uint8_t* edges, int16_t offset) noexcept {
  (void)context;
  return PackSpan<FiveLevel>(out, in, count, edges, offset);
}

int PackSixLevel(uint8_t* out, const uint8_t* in, int16_t count, const OutputContext* context,
                 const uint8_t* edges, int16_t offset) noexcept {
  (void)context;
  return PackSpan<SixLevel>(out, in, count, edges, offset);
}

const PackerFn kPackers[2] = {PackFiveLevel, PackSixLevel};

}  // namespace inkband
