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

// Asks for the 64-byte line at p + distance ahead of its use. Lines of a page
// lie one after another, so the address may be past the current line: it is
// formed as an integer, never dereferenced, and a prefetch does not fault.
inline void PrefetchAhead(const uint8_t* p, size_t distance) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) + distance));
#else
  (void)p;
  (void)distance;
#endif
}

// How far ahead the line scans ask for memory, found by measuring whole
// pages from DRAM: two dozen cache lines for the packers and PackBits, which
// spend a few nanoseconds on each; four times that for the zero scans of
// blank lines, which consume bytes several times faster.
inline constexpr size_t kPrefetchDistance = 1536;
inline constexpr size_t kZeroScanPrefetchDistance = 4 * kPrefetchDistance;

// Byte index of the lowest / highest set bit of a word from LoadLowFirst.
inline size_t FirstSetByte(uint64_t w) noexcept {
  return static_cast<size_t>(std::countr_zero(w)) / 8;
}
inline size_t LastSetByte(uint64_t w) noexcept {
  return static_cast<size_t>(63 - std::countl_zero(w)) / 8;
}

}  // namespace inkband
