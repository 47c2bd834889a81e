#include "encode/span_trim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "encode/guarded_buffer.h"
#include "encode/scan_paths.h"

namespace inkband {
namespace {

using Bytes = std::vector<uint8_t>;

struct Trimmed {
  uint16_t result;
  int16_t start;
  int16_t count;
  uint8_t edge0;
  uint8_t edge1;
  bool operator==(const Trimmed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Trimmed& t) {
  return os << "{result " << t.result << ", start " << t.start << ", count " << t.count
            << ", edges " << std::hex << int{t.edge0} << " " << int{t.edge1} << std::dec << "}";
}

// Pixel-by-pixel reference, written from what each routine delivers rather
// than from how it searches.
int Pixel(const uint8_t* data, int b, int i) {
  const int p = 8 / b;
  return (data[i / p] >> (8 - b * (i % p + 1))) & ((1 << b) - 1);
}

uint8_t KeepPixels(uint8_t byte, int b, int fromPos, int toPos) {  // positions [from, to]
  uint8_t kept = 0;
  for (int k = fromPos; k <= toPos; ++k) {
    const int shift = 8 - b * (k + 1);
    kept = static_cast<uint8_t>(kept | (byte & (((1 << b) - 1) << shift)));
  }
  return kept;
}

// First and last inked pixel of [s, s + c), or -1.
std::pair<int, int> ReferenceInk(const uint8_t* data, int b, int s, int c) {
  int first = -1, last = -1;
  for (int i = s; i < s + c; ++i) {
    if (Pixel(data, b, i) != 0) {
      if (first < 0) first = i;
      last = i;
    }
  }
  return {first, last};
}

Trimmed ReferenceFind(const uint8_t* data, int b, int s, int c) {
  const auto [first, last] = ReferenceInk(data, b, s, c);
  if (first < 0) return {0, static_cast<int16_t>(s), 0, 0, 0};
  return {0, static_cast<int16_t>(first), static_cast<int16_t>(last - first + 1), 0, 0};
}

Trimmed ReferenceTrim(const uint8_t* data, int b, int s, int c) {
  const auto [first, last] = ReferenceInk(data, b, s, c);
  if (first < 0) return {0, 0, 0, 0, 0};
  const int p = 8 / b;
  const int f = first / p, l = last / p;
  if (f == l) {
    return {0, static_cast<int16_t>(f), 0, KeepPixels(data[f], b, first % p, last % p), 0};
  }
  const uint8_t edge0 = KeepPixels(data[f], b, first % p, p - 1);
  if (last % p == p - 1) return {0, static_cast<int16_t>(f), static_cast<int16_t>(l - f), edge0, 0};
  return {0, static_cast<int16_t>(f), static_cast<int16_t>(l - f - 1), edge0,
          KeepPixels(data[l], b, 0, last % p)};
}

Trimmed RunFind(ScanPath path, const uint8_t* data, int b, int s, int c) {
  int16_t start = static_cast<int16_t>(s), count = static_cast<int16_t>(c);
  const uint16_t r = FindInkSpanOn(path, data, static_cast<int16_t>(b), &start, &count);
  return {r, start, count, 0, 0};
}

Trimmed RunTrim(ScanPath path, const uint8_t* data, int b, int s, int c) {
  int16_t start = static_cast<int16_t>(s), count = static_cast<int16_t>(c);
  uint8_t edges[2] = {0xEE, 0xEE};
  const uint16_t r = TrimSpanOn(path, data, static_cast<int16_t>(b), &start, &count, edges);
  return {r, start, count, edges[0], edges[1]};
}

struct WorkedCase {
  int b;
  Bytes line;
  int start, count;
  Trimmed find, trim;
};

TEST(SpanTrim, WorkedExamples) {
  const std::vector<WorkedCase> cases = {
      {1, {0x00, 0x3C, 0x00, 0x81, 0x00}, 0, 40, {0, 10, 22, 0, 0}, {0, 1, 2, 0x3C, 0x00}},
      {1, {0xFF, 0xFF, 0xFF}, 3, 14, {0, 3, 14, 0, 0}, {0, 0, 1, 0x1F, 0x80}},
      {1, {0x18}, 0, 8, {0, 3, 2, 0, 0}, {0, 0, 0, 0x18, 0x00}},
      {1, {0xFF}, 2, 3, {0, 2, 3, 0, 0}, {0, 0, 0, 0x38, 0x00}},
      {1, {0x80, 0x00, 0x01}, 1, 22, {0, 1, 0, 0, 0}, {0, 0, 0, 0x00, 0x00}},
      {2, {0x00, 0x0C, 0x30, 0x00}, 0, 16, {0, 6, 4, 0, 0}, {0, 1, 0, 0x0C, 0x30}},
      {2, {0x00, 0x00, 0x40}, 0, 8, {0, 0, 0, 0, 0}, {0, 0, 0, 0x00, 0x00}},
      {4, {0x00, 0x05, 0x30}, 1, 4, {0, 3, 2, 0, 0}, {0, 1, 0, 0x05, 0x30}},
      {4, {0x12, 0x34, 0x56}, 1, 4, {0, 1, 4, 0, 0}, {0, 0, 1, 0x02, 0x50}},
      {4, {0x12, 0x34, 0x56}, 0, 6, {0, 0, 6, 0, 0}, {0, 0, 2, 0x12, 0x00}},
      {4, {0x12, 0x34, 0x50}, 0, 6, {0, 0, 5, 0, 0}, {0, 0, 1, 0x12, 0x50}},
      {4, {0x0F}, 0, 2, {0, 1, 1, 0, 0}, {0, 0, 0, 0x0F, 0x00}},
      {4, {0xF0}, 0, 2, {0, 0, 1, 0, 0}, {0, 0, 0, 0xF0, 0x00}},
      {8,
       {0x00, 0x12, 0x00, 0x40, 0x00, 0x00, 0x81, 0x00},
       0,
       8,
       {0, 1, 6, 0, 0},
       {0, 1, 5, 0x12, 0x00}},
      // A count of 0: FindInkSpan keeps start, TrimSpan answers 0.
      {1, {0xFF}, 3, 0, {0, 3, 0, 0, 0}, {0, 0, 0, 0x00, 0x00}},
  };
  testing::GuardedBuffer guard(4096);
  for (ScanPath path : testing::ScanPathsToTest()) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const WorkedCase& c = cases[i];
      // Every example line ends at an inaccessible page.
      const uint8_t* line = guard.PlaceAtEnd(c.line.data(), c.line.size());
      EXPECT_EQ(RunFind(path, line, c.b, c.start, c.count), c.find)
          << "case " << i << " (" << testing::ScanPathName(path) << ")";
      EXPECT_EQ(RunTrim(path, line, c.b, c.start, c.count), c.trim)
          << "case " << i << " (" << testing::ScanPathName(path) << ")";
      EXPECT_EQ(ReferenceTrim(line, c.b, c.start, c.count), c.trim)
          << "case " << i << " (reference)";
    }
  }
}

// Lines of every pixel width and density, random spans inside them.
Bytes RandomLine(std::mt19937& rng, size_t length, int density) {
  Bytes line(length, 0);
  for (auto& byte : line) {
    if (static_cast<int>(rng() % 1000) < density) byte = static_cast<uint8_t>(rng());
  }
  return line;
}

TEST(SpanTrim, MatchesPixelReferenceOnRandomLines) {
  static const size_t kLengths[] = {1, 2, 3, 7, 8, 9, 31, 33, 64, 127, 129, 300, 700};
  static const int kDensities[] = {0, 2, 20, 300, 1000};
  for (uint32_t seed = 1; seed <= 4000; ++seed) {
    std::mt19937 rng(seed);
    const int b = 1 << (seed % 4);
    const int p = 8 / b;
    const size_t length = kLengths[rng() % std::size(kLengths)];
    const Bytes line = RandomLine(rng, length, kDensities[rng() % std::size(kDensities)]);
    const int pixels = static_cast<int>(length) * p;
    for (int trial = 0; trial < 8; ++trial) {
      const int s = static_cast<int>(rng() % static_cast<unsigned>(pixels + 1));
      const int c = static_cast<int>(rng() % static_cast<unsigned>(pixels - s + 1));
      for (ScanPath path : testing::ScanPathsToTest()) {
        const std::string what = "seed " + std::to_string(seed) + " b " + std::to_string(b) +
                                 " span " + std::to_string(s) + "+" + std::to_string(c) + " (" +
                                 testing::ScanPathName(path) + ")";
        ASSERT_EQ(RunFind(path, line.data(), b, s, c), ReferenceFind(line.data(), b, s, c)) << what;
        ASSERT_EQ(RunTrim(path, line.data(), b, s, c), ReferenceTrim(line.data(), b, s, c)) << what;
      }
    }
  }
}

TEST(SpanTrim, SingleInkedPixelAtEveryPosition) {
  for (int b : {1, 2, 4, 8}) {
    const int p = 8 / b;
    for (size_t length : {size_t{1}, size_t{5}, size_t{40}, size_t{170}}) {
      const int pixels = static_cast<int>(length) * p;
      for (int ink = 0; ink < pixels; ++ink) {
        for (int value : {1, (1 << b) - 1}) {
          Bytes line(length, 0);
          line[static_cast<size_t>(ink / p)] =
              static_cast<uint8_t>(value << (8 - b * (ink % p + 1)));
          // Spans that start or end on, before and after the inked pixel.
          const int marks[] = {0, ink - 1, ink, ink + 1, pixels};
          for (int s : marks) {
            for (int e : marks) {
              if (s < 0 || e < s || e > pixels) continue;
              for (ScanPath path : testing::ScanPathsToTest()) {
                const std::string what = "b " + std::to_string(b) + " ink " + std::to_string(ink) +
                                         " span " + std::to_string(s) + ".." + std::to_string(e) +
                                         " (" + testing::ScanPathName(path) + ")";
                ASSERT_EQ(RunTrim(path, line.data(), b, s, e - s),
                          ReferenceTrim(line.data(), b, s, e - s))
                    << what;
              }
            }
          }
        }
      }
    }
  }
}

// A span that ends at the end of the host's buffer reads nothing after it,
// and nothing before the byte of its first pixel.
TEST(SpanTrim, NeverReadsOutsideTheSpanBytes) {
  testing::GuardedBuffer guard(4096);
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    const size_t length = 1 + rng() % 400;
    const Bytes line = RandomLine(rng, length, seed % 4 == 0 ? 0 : static_cast<int>(rng() % 60));
    for (int b : {1, 2, 4, 8}) {
      const int p = 8 / b;
      const int pixels = static_cast<int>(length) * p;
      for (ScanPath path : testing::ScanPathsToTest()) {
        const uint8_t* atEnd = guard.PlaceAtEnd(line.data(), length);
        for (int s = 0; s <= pixels; ++s) {
          const std::string what = "seed " + std::to_string(seed) + " b " + std::to_string(b) +
                                   " start " + std::to_string(s) + " (" +
                                   testing::ScanPathName(path) + ")";
          ASSERT_EQ(RunTrim(path, atEnd, b, s, pixels - s),
                    ReferenceTrim(line.data(), b, s, pixels - s))
              << what;
        }
        // The line's first readable byte is the byte of the span's first
        // pixel: data points before it, into the inaccessible page.
        const uint8_t* atStart = guard.PlaceAtStart(line.data(), length);
        for (int s = 0; s < p * 8 && s < pixels; ++s) {
          const int skipped = s / p;
          const uint8_t* data = atStart - skipped;
          const std::string what = "seed " + std::to_string(seed) + " b " + std::to_string(b) +
                                   " from " + std::to_string(s) + " (" +
                                   testing::ScanPathName(path) + ")";
          Bytes shifted(static_cast<size_t>(skipped), 0xFF);
          shifted.insert(shifted.end(), line.begin(), line.end());
          const int c = pixels - s % p;
          ASSERT_EQ(RunTrim(path, data, b, s, c), ReferenceTrim(shifted.data(), b, s, c)) << what;
        }
      }
    }
  }
}

// The backward search is bounded by the first inked byte: with that byte
// first in the buffer, scans of every length stop on it and read nothing
// before it.
TEST(SpanTrim, BackwardSearchStopsAtTheFirstInkedByte) {
  testing::GuardedBuffer guard(4096);
  for (size_t length = 1; length <= 300; ++length) {
    for (int b : {1, 2, 4, 8}) {
      const int p = 8 / b;
      Bytes line(length, 0);
      line[0] = 0x01;  // the last pixel of byte 0: the search must reach it
      const uint8_t* data = guard.PlaceAtStart(line.data(), length);
      for (ScanPath path : testing::ScanPathsToTest()) {
        for (int e : {static_cast<int>(length) * p, static_cast<int>(length) * p - 1}) {
          ASSERT_EQ(RunTrim(path, data, b, 0, e), ReferenceTrim(line.data(), b, 0, e))
              << "length " << length << " b " << b << " end " << e << " ("
              << testing::ScanPathName(path) << ")";
        }
      }
    }
  }
}

TEST(SpanTrim, RefusesBadArguments) {
  static const Bytes zeros(32768, 0);
  const uint8_t* line = zeros.data();
  struct BadCase {
    const char* name;
    const uint8_t* data;
    int b, s, c;
  };
  const std::vector<BadCase> cases = {
      {"null data", nullptr, 1, 0, 8},  {"b 0", line, 0, 0, 8},
      {"b 3", line, 3, 0, 8},           {"b 5", line, 5, 0, 8},
      {"b 6", line, 6, 0, 8},           {"b 7", line, 7, 0, 8},
      {"b 16", line, 16, 0, 8},         {"b -1", line, -1, 0, 8},
      {"start -1", line, 1, -1, 8},     {"count -1", line, 1, 0, -1},
      {"end 32768", line, 8, 1, 32767}, {"end 32768 by start", line, 8, 32767, 1},
  };
  for (const BadCase& c : cases) {
    int16_t start = static_cast<int16_t>(c.s), count = static_cast<int16_t>(c.c);
    EXPECT_EQ(FindInkSpan(c.data, static_cast<int16_t>(c.b), &start, &count), kSpanRefused)
        << c.name;
    EXPECT_EQ(start, c.s) << c.name;
    EXPECT_EQ(count, c.c) << c.name;
    uint8_t edges[2] = {0xEE, 0xEE};
    EXPECT_EQ(TrimSpan(c.data, static_cast<int16_t>(c.b), &start, &count, edges), kSpanRefused)
        << c.name;
    EXPECT_EQ(start, c.s) << c.name;
    EXPECT_EQ(count, c.c) << c.name;
    // A refusal found after the argument check clears the edges; a null
    // pointer leaves everything as it was.
    const uint8_t expectedEdge = c.data == nullptr ? 0xEE : 0x00;
    EXPECT_EQ(edges[0], expectedEdge) << c.name;
    EXPECT_EQ(edges[1], expectedEdge) << c.name;
  }

  int16_t start = 0, count = 8;
  uint8_t edges[2] = {0xEE, 0xEE};
  EXPECT_EQ(FindInkSpan(line, 1, nullptr, &count), kSpanRefused);
  EXPECT_EQ(FindInkSpan(line, 1, &start, nullptr), kSpanRefused);
  EXPECT_EQ(TrimSpan(line, 1, nullptr, &count, edges), kSpanRefused);
  EXPECT_EQ(TrimSpan(line, 1, &start, nullptr, edges), kSpanRefused);
  EXPECT_EQ(TrimSpan(line, 1, &start, &count, nullptr), kSpanRefused);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(edges[0], 0xEE);
  EXPECT_EQ(edges[1], 0xEE);
}

TEST(SpanTrim, AcceptsAnEndOfExactly32767) {
  Bytes line(32767, 0);
  line[32766] = 0x01;
  for (ScanPath path : testing::ScanPathsToTest()) {
    EXPECT_EQ(RunTrim(path, line.data(), 8, 0, 32767), (Trimmed{0, 32766, 0, 0x01, 0x00}))
        << testing::ScanPathName(path);
    EXPECT_EQ(RunTrim(path, line.data(), 8, 32766, 1), (Trimmed{0, 32766, 0, 0x01, 0x00}))
        << testing::ScanPathName(path);
  }
}

}  // namespace
}  // namespace inkband
