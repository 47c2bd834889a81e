// The printer's dot-code tables for multi-level planes. The packers take
// every code from these (or from group tables derived from them at compile
// time); the unpackers invert them.
#pragma once

#include <array>
#include <cstdint>

namespace inkband {

namespace dot_tables_detail {

// Pair codes of two five-level pixels a (earlier) and b: both below 4 give
// 4a + b; b = 4 with a below 4 gives 24 + a; a = 4 gives 16 + b. Codes 21-23
// and 28-31 never occur; a level above 4 on either side gives 0.
constexpr uint8_t PairCode(int a, int b) {
  if (a > 4 || b > 4) return 0;
  if (a == 4) return static_cast<uint8_t>(16 + b);
  if (b == 4) return static_cast<uint8_t>(24 + a);
  return static_cast<uint8_t>(4 * a + b);
}

constexpr std::array<uint8_t, 256> MakePairCodeTable() {
  std::array<uint8_t, 256> table{};
  for (size_t i = 0; i < 256; ++i) {
    table[i] =
        static_cast<uint8_t>(PairCode(static_cast<int>(i >> 4), static_cast<int>(i & 15)) << 3);
  }
  return table;
}

constexpr std::array<uint8_t, 48> MakeTernaryTripleTable() {
  std::array<uint8_t, 48> table{};
  for (size_t i = 0; i < 48; ++i) {
    const int t1 = static_cast<int>(i >> 4), t2 = static_cast<int>((i >> 2) & 3),
              t3 = static_cast<int>(i & 3);
    table[i] = (t1 == 3 || t2 == 3 || t3 == 3) ? 0xff : static_cast<uint8_t>(9 * t1 + 3 * t2 + t3);
  }
  return table;
}

}  // namespace dot_tables_detail

// Five-level: indexed by the pixel-pair byte a * 16 + b; the pair code
// already shifted into bits 7-3.
inline constexpr std::array<uint8_t, 256> PairCodeTable = dot_tables_detail::MakePairCodeTable();

// Six-level: a level v (0-5) split as v = 3h + t, h in bit 2 and the ternary
// digit t in bits 1-0. Levels 6 and 7 have no split (0xff).
inline constexpr std::array<uint8_t, 8> LevelDigitTable = {0x00, 0x01, 0x02, 0x04,
                                                           0x05, 0x06, 0xff, 0xff};

// Six-level: indexed by three ternary digits two bits each, t1 * 16 + t2 * 4
// + t3; holds 9 * t1 + 3 * t2 + t3 (0-26), or 0xff where a field is 3.
inline constexpr std::array<uint8_t, 48> TernaryTripleTable =
    dot_tables_detail::MakeTernaryTripleTable();

// The largest ternary value a six-level code byte can hold (bits 4-0).
inline constexpr uint8_t kMaxTernaryValue = 26;

}  // namespace inkband
