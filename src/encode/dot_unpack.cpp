#include "encode/dot_unpack.h"

#include <array>

#include "encode/dot_code_tables.h"

namespace inkband {
namespace {

// Inverse of one output byte of either packer: the three 4-bit levels of the
// byte's pixels as 12 bits (earlier pixel highest), or kNoLevels for a code
// that no valid levels produce.
constexpr uint16_t kNoLevels = 0xffff;

constexpr std::array<uint16_t, 256> MakeFiveLevelInverse() {
  std::array<uint16_t, 256> table{};
  for (auto& entry : table) entry = kNoLevels;
  // Every valid (pair, single) triple, coded as the packer codes it.
  for (int a = 0; a <= 4; ++a) {
    for (int b = 0; b <= 4; ++b) {
      for (int c = 0; c <= 4; ++c) {
        const size_t code = PairCodeTable[static_cast<size_t>(a << 4 | b)] | static_cast<size_t>(c);
        table[code] = static_cast<uint16_t>(a << 8 | b << 4 | c);
      }
    }
  }
  return table;
}

constexpr std::array<uint16_t, 256> MakeSixLevelInverse() {
  std::array<uint16_t, 256> table{};
  for (auto& entry : table) entry = kNoLevels;
  for (size_t code = 0; code < 256; ++code) {
    const int ternary = static_cast<int>(code & 0x1f);
    if (ternary > kMaxTernaryValue) continue;
    const int digits[3] = {ternary / 9, ternary / 3 % 3, ternary % 3};
    int levels = 0;
    for (int k = 0; k < 3; ++k) {
      const int high = static_cast<int>((code >> (7 - k)) & 1);
      levels = levels << 4 | (3 * high + digits[k]);
    }
    table[code] = static_cast<uint16_t>(levels);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kFiveLevelInverse = MakeFiveLevelInverse();
constexpr std::array<uint16_t, 256> kSixLevelInverse = MakeSixLevelInverse();

DecodeResult Unpack(const std::array<uint16_t, 256>& inverse, const uint8_t* codes,
                    size_t codeLength, uint8_t* pixels, size_t pixelCapacity) noexcept {
  if (codes == nullptr) codeLength = 0;
  if (pixels == nullptr) pixelCapacity = 0;
  size_t i = 0;
  size_t produced = 0;
  while (i < codeLength) {
    const bool lone = codeLength - i == 1;
    const uint16_t front = inverse[codes[i]];
    if (front == kNoLevels) return {DecodeStatus::kInvalidCode, i, produced};
    const uint16_t back = lone ? 0 : inverse[codes[i + 1]];
    if (back == kNoLevels) return {DecodeStatus::kInvalidCode, i + 1, produced};
    if (pixelCapacity - produced < 3) return {DecodeStatus::kOverflow, i, produced};
    // Six pixels p1..p6 from two 12-bit triples, two pixels per byte.
    const uint32_t six = static_cast<uint32_t>(front) << 12 | back;
    pixels[produced] = static_cast<uint8_t>(six >> 16);
    pixels[produced + 1] = static_cast<uint8_t>(six >> 8);
    pixels[produced + 2] = static_cast<uint8_t>(six);
    produced += 3;
    i += lone ? 1 : 2;
  }
  return {DecodeStatus::kOk, i, produced};
}

}  // namespace

DecodeResult UnpackFiveLevel(const uint8_t* codes, size_t codeLength, uint8_t* pixels,
                             size_t pixelCapacity) noexcept {
  return Unpack(kFiveLevelInverse, codes, codeLength, pixels, pixelCapacity);
}

DecodeResult UnpackSixLevel(const uint8_t* codes, size_t codeLength, uint8_t* pixels,
                            size_t pixelCapacity) noexcept {
  return Unpack(kSixLevelInverse, codes, codeLength, pixels, pixelCapacity);
}

}  // namespace inkband
