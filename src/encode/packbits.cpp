#include "encode/packbits.h"

#include <cstring>

#include "encode/byte_scan.h"
#include "encode/byte_words.h"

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
    std::memcpy(at_, bytes, length);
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
    const size_t end = RunEndFrom(in, run, n, path);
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
      x = end - 1;
    } else {
      w.Repeat(value, length);
      x = end;
    }
  }
  return w.Written();
}

}  // namespace

int PackBitsEncodeOn(ScanPath path, uint8_t* out, const uint8_t* in, uint16_t n) noexcept {
  if (n == 0 || out == nullptr || in == nullptr) return 0;
  return EncodeRunFirst(out, in, n, path);
}

int PackBitsEncode(uint8_t* out, const uint8_t* in, uint16_t n) noexcept {
  if (n == 0 || out == nullptr || in == nullptr) return 0;
  return EncodeRunFirst(out, in, n, BestScanPath());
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
