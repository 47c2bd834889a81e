// Eight line bytes as one 64-bit word, in a fixed order whatever the CPU's
// byte order, for the word-wide scans and the dot packers. memcpy keeps the
// loads legal at any alignment.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace inkband {

inline constexpr uint64_t kByteOnes = 0x0101010101010101ull;

inline uint64_t SwapBytes(uint64_t w) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_bswap64(w);
#else
  w = ((w & 0x00000000ffffffffull) << 32) | (w >> 32);
  w = ((w & 0x0000ffff0000ffffull) << 16) | ((w >> 16) & 0x0000ffff0000ffffull);
  return ((w & 0x00ff00ff00ff00ffull) << 8) | ((w >> 8) & 0x00ff00ff00ff00ffull);
#endif
}

// data[0] in the lowest byte: the lowest set bit belongs to the earliest byte.
inline uint64_t LoadLowFirst(const uint8_t* data) noexcept {
  uint64_t w;
  std::memcpy(&w, data, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = SwapBytes(w);
  return w;
}

// data[0] in the highest byte: the bytes read as one big number, so that
// consecutive 4-bit pixels lie in consecutive nibbles from the top.
inline uint64_t LoadHighFirst(const uint8_t* data) noexcept {
  uint64_t w;
  std::memcpy(&w, data, sizeof w);
  if constexpr (std::endian::native == std::endian::little) w = SwapBytes(w);
  return w;
}

// Byte index of the lowest / highest set bit of a word from LoadLowFirst.
inline size_t FirstSetByte(uint64_t w) noexcept {
  return static_cast<size_t>(std::countr_zero(w)) / 8;
}
inline size_t LastSetByte(uint64_t w) noexcept {
  return static_cast<size_t>(63 - std::countl_zero(w)) / 8;
}

}  // namespace inkband
