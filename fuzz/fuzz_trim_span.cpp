// Span trimming against a pixel-by-pixel reference, on every scanning path.
//
// Input: a flags byte, the span's first pixel and pixel count (16-bit LE each,
// taken as they are or folded into small values), a placement offset (16-bit
// LE) and then pixel bytes, which are laid into an otherwise blank line. The
// line buffer holds exactly the bytes the span touches, so any read beyond
// them is caught by the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "encode/byte_scan.h"
#include "encode/span_trim.h"

namespace {

using inkband::ScanPath;

struct Expected {
  bool refused = false;
  bool inked = false;
  int32_t firstPixel = 0;  // first and last inked pixel (inked only)
  int32_t lastPixel = 0;
  int16_t f = 0, m = 0;
  uint8_t e0 = 0, e1 = 0;
};

int Pixel(const uint8_t* line, int b, int32_t i) {
  const int p = 8 / b;
  const int shift = 8 - b * (static_cast<int>(i % p) + 1);
  return (line[i / p] >> shift) & ((1 << b) - 1);
}

// The byte `index` of the line with every pixel outside [lo, hi] cleared.
uint8_t MaskedByte(const uint8_t* line, int b, int32_t index, int32_t lo, int32_t hi) {
  const int p = 8 / b;
  uint8_t out = 0;
  for (int k = 0; k < p; ++k) {
    const int32_t i = index * p + k;
    if (i < lo || i > hi) continue;
    out = static_cast<uint8_t>(out | Pixel(line, b, i) << (8 - b * (k + 1)));
  }
  return out;
}

Expected Reference(const uint8_t* line, int b, int32_t start, int32_t count) {
  Expected x;
  if (line == nullptr || !(b == 1 || b == 2 || b == 4 || b == 8) || start < 0 || count < 0 ||
      start + count > 32767) {
    x.refused = true;
    return x;
  }
  const int p = 8 / b;
  int32_t first = -1, last = -1;
  for (int32_t i = start; i < start + count; ++i) {
    if (Pixel(line, b, i) != 0) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return x;
  x.inked = true;
  x.firstPixel = first;
  x.lastPixel = last;
  const int32_t fByte = first / p, lByte = last / p;
  x.f = static_cast<int16_t>(fByte);
  x.e0 = MaskedByte(line, b, fByte, first, last);
  if (lByte == fByte) {
    x.m = 0;
  } else if (last % p == p - 1) {
    x.m = static_cast<int16_t>(lByte - fByte);
  } else {
    x.m = static_cast<int16_t>(lByte - fByte - 1);
    x.e1 = MaskedByte(line, b, lByte, first, last);
  }
  return x;
}

[[noreturn]] void Fail(const char* what, int b, int32_t start, int32_t count) {
  std::fprintf(stderr, "trim span mismatch: %s (b %d, start %d, count %d)\n", what, b,
               static_cast<int>(start), static_cast<int>(count));
  std::abort();
}

void CheckPath(ScanPath path, const uint8_t* line, int b, int16_t start, int16_t count,
               const Expected& x) {
  int16_t s = start, c = count;
  const uint16_t findResult = inkband::FindInkSpanOn(path, line, static_cast<int16_t>(b), &s, &c);
  if (x.refused) {
    if (findResult != inkband::kSpanRefused || s != start || c != count)
      Fail("FindInkSpan accepted or changed a refused span", b, start, count);
  } else if (findResult != 0) {
    Fail("FindInkSpan refused a valid span", b, start, count);
  } else if (!x.inked) {
    if (s != start || c != 0) Fail("FindInkSpan on a span without ink", b, start, count);
  } else if (s != x.firstPixel || c != x.lastPixel - x.firstPixel + 1) {
    Fail("FindInkSpan span", b, start, count);
  }

  s = start;
  c = count;
  uint8_t edges[2] = {0xa5, 0x5a};
  const uint16_t trimResult =
      inkband::TrimSpanOn(path, line, static_cast<int16_t>(b), &s, &c, edges);
  if (x.refused) {
    if (trimResult != inkband::kSpanRefused || s != start || c != count)
      Fail("TrimSpan accepted or changed a refused span", b, start, count);
    if (line != nullptr && (edges[0] != 0 || edges[1] != 0))
      Fail("TrimSpan refused without clearing the edge bytes", b, start, count);
    return;
  }
  if (trimResult != 0) Fail("TrimSpan refused a valid span", b, start, count);
  if (s != x.f || c != x.m || edges[0] != x.e0 || edges[1] != x.e1)
    Fail(x.inked ? "TrimSpan bytes or edges" : "TrimSpan on a span without ink", b, start, count);
  if (x.inked && edges[0] == 0) Fail("edge byte 0 is 0 on an inked span", b, start, count);
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const uint8_t flags = data[0];
  static constexpr int kValidBits[4] = {1, 2, 4, 8};
  // Bit 7 passes an arbitrary (mostly refused) bits-per-pixel value.
  const int b = (flags & 0x80) ? (flags & 0x0f) : kValidBits[flags & 3];
  int16_t start = static_cast<int16_t>(Le16(data + 1));
  int16_t count = static_cast<int16_t>(Le16(data + 3));
  if (flags & 0x40) {
    // Small spans: the ones whose edges and byte boundaries matter most.
    start = static_cast<int16_t>(static_cast<uint16_t>(start) % 67);
    count = static_cast<int16_t>(static_cast<uint16_t>(count) % 211);
  }
  const uint16_t placement = Le16(data + 5);
  const uint8_t* pixels = data + 7;
  const size_t pixelBytes = size - 7;

  const bool spanValid =
      (b == 1 || b == 2 || b == 4 || b == 8) && start >= 0 && count >= 0 && start + count <= 32767;
  // A refused span may not be read at all; it gets a one-byte line.
  const size_t need =
      spanValid ? (static_cast<size_t>(start + count) * static_cast<size_t>(b) + 7) / 8 : 1;
  std::vector<uint8_t> line(need == 0 ? 1 : need, 0);
  if (flags & 0x10) {
    for (size_t i = 0; i < need && pixelBytes > 0; ++i) line[i] = pixels[i % pixelBytes];
  } else if (need > 0) {
    const size_t at = placement % need;
    std::memcpy(line.data() + at, pixels, pixelBytes < need - at ? pixelBytes : need - at);
  }
  // Exactly `need` bytes: a copy whose end is the end of its allocation.
  std::vector<uint8_t> exact(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(need));
  const uint8_t* lineData = (flags & 0x20) && !spanValid ? nullptr : exact.data();
  if (need == 0) lineData = (flags & 0x20) ? nullptr : line.data();

  const Expected x = Reference(lineData, b, start, count);
  CheckPath(ScanPath::kPortable, lineData, b, start, count, x);
  if (inkband::ScanPathAvailable(ScanPath::kAvx2))
    CheckPath(ScanPath::kAvx2, lineData, b, start, count, x);
  return 0;
}
