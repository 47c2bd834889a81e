#include "encode/span_trim.h"

#include <cstddef>

#include "encode/byte_scan.h"

namespace inkband {
namespace {

constexpr int32_t kMaxSpanEnd = 32767;

constexpr bool ValidBitsPerPixel(int b) { return b == 1 || b == 2 || b == 4 || b == 8; }

inline bool PixelInked(uint8_t value, int position, int b) noexcept {
  return (value & (FirstPixelMask[b] >> (position * b))) != 0;
}

}  // namespace

uint16_t FindInkSpanOn(ScanPath path, const uint8_t* data, int16_t bitsPerPixel, int16_t* start,
                       int16_t* count) noexcept {
  // start and count are checked too: a null one would otherwise be written.
  if (data == nullptr || start == nullptr || count == nullptr) return kSpanRefused;
  const int b = bitsPerPixel;
  if (!ValidBitsPerPixel(b)) return kSpanRefused;
  const int32_t s = *start;
  const int32_t c = *count;
  if (s < 0 || c < 0 || s + c > kMaxSpanEnd) return kSpanRefused;
  if (c == 0) {
    *count = 0;
    return 0;
  }

  const int p = 8 / b;
  const int32_t e = s + c;
  const size_t sByte = static_cast<size_t>(s / p);
  const size_t eByte = static_cast<size_t>(e / p);
  const int sPos = s % p;
  const int ePos = e % p;

  // Forward: the partial first byte pixel by pixel, whole zero bytes up to
  // the byte of e, then the byte where the skip stopped, only before e.
  int32_t first = -1;
  size_t j = sByte;
  if (sPos != 0) {
    const uint8_t value = data[sByte];
    const int stop = sByte == eByte ? ePos : p;
    for (int k = sPos; k < stop; ++k) {
      if (PixelInked(value, k, b)) {
        first = s - sPos + k;
        break;
      }
    }
    ++j;
  }
  if (first < 0) {
    if (j > eByte) {
      *count = 0;
      return 0;
    }
    j = FirstNonZero(data, j, eByte, path);
    const int stop = j < eByte ? p : ePos;
    if (stop > 0) {
      const uint8_t value = data[j];
      for (int k = 0; k < stop; ++k) {
        if (PixelInked(value, k, b)) {
          first = static_cast<int32_t>(j) * p + k;
          break;
        }
      }
    }
    if (first < 0) {
      *count = 0;
      return 0;
    }
  }

  // Backward: the partial byte of e, then whole zero bytes down to the
  // nearest inked one; the byte of the first inked pixel bounds the search.
  int32_t last = -1;
  if (ePos != 0) {
    const uint8_t value = data[eByte];
    for (int k = ePos - 1; k >= 0; --k) {
      if (PixelInked(value, k, b)) {
        last = static_cast<int32_t>(eByte) * p + k;
        break;
      }
    }
  }
  if (last < 0) {
    const size_t fByte = static_cast<size_t>(first / p);
    const size_t k = LastNonZero(data, fByte, eByte, path);
    const uint8_t value = data[k];
    for (int pos = p - 1; pos >= 0; --pos) {
      if (PixelInked(value, pos, b)) {
        last = static_cast<int32_t>(k) * p + pos;
        break;
      }
    }
  }

  *start = static_cast<int16_t>(first);
  *count = static_cast<int16_t>(last + 1 - first);
  return 0;
}

uint16_t TrimSpanOn(ScanPath path, const uint8_t* data, int16_t bitsPerPixel, int16_t* start,
                    int16_t* count, uint8_t* edges) noexcept {
  if (data == nullptr || start == nullptr || count == nullptr || edges == nullptr) {
    return kSpanRefused;
  }
  edges[0] = 0;
  edges[1] = 0;
  if (FindInkSpanOn(path, data, bitsPerPixel, start, count) != 0) return kSpanRefused;
  if (*count == 0) {
    *start = 0;
    return 0;
  }

  const int b = bitsPerPixel;
  const int p = 8 / b;
  const int32_t s = *start;
  const int32_t e = s + *count;
  const int32_t f = s / p;
  const int32_t l = e / p;
  int32_t m = l - f - 1;

  uint8_t edge0 = data[f];
  if (s % p != 0) edge0 &= static_cast<uint8_t>(0xFFu >> (b * (s % p)));
  uint8_t edge1 = 0;
  if (e % p != 0) edge1 = data[l] & static_cast<uint8_t>(0xFFu << (8 - b * (e % p)));
  if (m < 0) {
    // Every inked pixel lies in byte f: one edge byte cut at both ends.
    m = 0;
    edge0 &= edge1;
    edge1 = 0;
  }

  *start = static_cast<int16_t>(f);
  *count = static_cast<int16_t>(m);
  edges[0] = edge0;
  edges[1] = edge1;
  return 0;
}

uint16_t FindInkSpan(const uint8_t* data, int16_t bitsPerPixel, int16_t* start,
                     int16_t* count) noexcept {
  return FindInkSpanOn(BestScanPath(), data, bitsPerPixel, start, count);
}

uint16_t TrimSpan(const uint8_t* data, int16_t bitsPerPixel, int16_t* start, int16_t* count,
                  uint8_t* edges) noexcept {
  return TrimSpanOn(BestScanPath(), data, bitsPerPixel, start, count, edges);
}

}  // namespace inkband
