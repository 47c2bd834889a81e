#include "encode/dot_pack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "encode/dot_code_tables.h"
#include "encode/dot_unpack.h"
#include "encode/guarded_buffer.h"
#include "encode/scan_paths.h"
#include "encode/span_trim.h"

namespace inkband {
namespace {

using Bytes = std::vector<uint8_t>;

enum Kind { kFive = 1, kSix = 2 };

int Pack(Kind kind, uint8_t* out, const uint8_t* in, int count, const uint8_t* edges, int offset) {
  return kPackers[kind - 1](out, in, static_cast<int16_t>(count), nullptr, edges,
                            static_cast<int16_t>(offset));
}

int PackOn(ScanPath path, Kind kind, uint8_t* out, const uint8_t* in, int count,
           const uint8_t* edges, int offset) {
  const auto c = static_cast<int16_t>(count);
  const auto o = static_cast<int16_t>(offset);
  return kind == kFive ? PackFiveLevelOn(path, out, in, c, edges, o)
                       : PackSixLevelOn(path, out, in, c, edges, o);
}

TEST(DotCodeTables, PairCodesAsTabulated) {
  // Rows a, columns b, levels 0-4.
  const int expected[5][5] = {{0, 1, 2, 3, 24},
                              {4, 5, 6, 7, 25},
                              {8, 9, 10, 11, 26},
                              {12, 13, 14, 15, 27},
                              {16, 17, 18, 19, 20}};
  for (int a = 0; a < 16; ++a) {
    for (int b = 0; b < 16; ++b) {
      const int code = a <= 4 && b <= 4 ? expected[a][b] : 0;
      EXPECT_EQ(PairCodeTable[static_cast<size_t>(a * 16 + b)], code << 3)
          << "pair " << a << "," << b;
    }
  }
}

TEST(DotCodeTables, SixLevelSplits) {
  const uint8_t levels[8] = {0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0xff, 0xff};
  for (int v = 0; v < 8; ++v)
    EXPECT_EQ(LevelDigitTable[static_cast<size_t>(v)], levels[v]) << "level " << v;
  for (int t1 = 0; t1 < 3; ++t1) {
    for (int t2 = 0; t2 < 4; ++t2) {
      for (int t3 = 0; t3 < 4; ++t3) {
        const int expected = (t2 == 3 || t3 == 3) ? 0xff : 9 * t1 + 3 * t2 + t3;
        EXPECT_EQ(TernaryTripleTable[static_cast<size_t>(t1 * 16 + t2 * 4 + t3)], expected)
            << t1 << t2 << t3;
      }
    }
  }
}

struct PackCase {
  const char* name;
  Kind kind;
  int offset;
  Bytes span;  // the line's bytes of the span
  uint8_t edge0, edge1;
  Bytes out;
};

TEST(DotPack, WorkedExamples) {
  const std::vector<PackCase> cases = {
      {"five, one group", kFive, 0, {0x12, 0x34, 0x04}, 0x12, 0, {0x33, 0x84}},
      {"six, one group", kSix, 0, {0x50, 0x31, 0x24}, 0x50, 0, {0xB2, 0x30}},
      {"five, offset 4", kFive, 4, {0x21, 0x40}, 0x01, 0x40, {0x00, 0xC8}},
      {"six, a short last group", kSix, 0, {0x12, 0x34, 0x50, 0x10}, 0x12, 0, {0x2F, 0xCF, 0x09}},
      {"six, offset 2, edge byte 1",
       kSix,
       2,
       {0x01, 0x22, 0x33, 0x44, 0x55, 0x40},
       0x01,
       0x30,
       {0x00, 0x01, 0x38, 0xE4, 0xF8}},
      {"five, a short single group", kFive, 0, {0x10}, 0x10, 0, {0x20, 0x00}},
      {"five, first code 0 kept",
       kFive,
       0,
       {0x11, 0x22, 0x33, 0x00, 0x02},
       0x11,
       0,
       {0x2A, 0x5B, 0x00, 0x40}},
      // A full group coding to 00 00 keeps both bytes; a short last group
      // of zeros writes nothing.
      {"five, zero full groups",
       kFive,
       2,
       {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       0x01,
       0,
       {0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
      // With count 1, edge byte 1 plays no part.
      {"six, count 1, edge 1 ignored", kSix, 1, {0x33}, 0x30, 0x55, {0x20, 0x00}},
      // Edge byte 1 replaces the only left-over byte and the second of two.
      {"six, edge 1 as lone left-over",
       kSix,
       0,
       {0x11, 0x11, 0x11, 0x22},
       0x11,
       0x20,
       {0x0D, 0x0D, 0x12}},
      {"six, edge 1 second of two",
       kSix,
       0,
       {0x11, 0x11, 0x11, 0x00, 0x22},
       0x11,
       0x20,
       {0x0D, 0x0D, 0x02}},
      {"six, zero left-over pair", kSix, 0, {0x11, 0x11, 0x11, 0x00, 0x00}, 0x11, 0, {0x0D, 0x0D}},
  };
  testing::GuardedBuffer guard(4096);
  for (const PackCase& c : cases) {
    // The span ends at an inaccessible page: nothing after it is read.
    const uint8_t* in = guard.PlaceAtEnd(c.span.data(), c.span.size());
    const uint8_t edges[2] = {c.edge0, c.edge1};
    Bytes out(c.out.size() + 8, 0xEE);
    const int n = Pack(c.kind, out.data(), in, static_cast<int>(c.span.size()), edges, c.offset);
    for (size_t i = static_cast<size_t>(n); i < out.size(); ++i) {
      EXPECT_EQ(out[i], 0xEE) << c.name << ": byte " << i << " written beyond the result";
    }
    out.resize(static_cast<size_t>(n));
    EXPECT_EQ(out, c.out) << c.name;
  }
}

// The framing and codes written out pixel by pixel from the small tables.
Bytes ReferencePack(Kind kind, const uint8_t* in, int count, const uint8_t* edges, int offset) {
  Bytes s(static_cast<size_t>(offset % 3), 0);
  s.push_back(edges[0]);
  for (int i = 1; i + 1 < count; ++i) s.push_back(in[i]);
  if (count >= 2) s.push_back(edges[1] != 0 ? edges[1] : in[count - 1]);
  const size_t n = s.size();
  const size_t padded = (n + 2) / 3 * 3;
  s.resize(padded, 0);

  auto code = [&](const uint8_t* g, int half) -> uint8_t {
    int p[6];
    for (int k = 0; k < 3; ++k) {
      p[2 * k] = g[k] >> 4;
      p[2 * k + 1] = g[k] & 15;
    }
    if (kind == kFive) {
      return half == 0 ? static_cast<uint8_t>(PairCodeTable[g[0]] | (p[2] & 7))
                       : static_cast<uint8_t>(
                             PairCodeTable[static_cast<size_t>((p[3] & 7) * 16 + (p[4] & 7))] |
                             (p[5] & 7));
    }
    int high = 0, digits = 0;
    for (int k = 3 * half; k < 3 * half + 3; ++k) {
      const uint8_t split = LevelDigitTable[static_cast<size_t>(p[k])];
      high = high << 1 | (split >> 2);
      digits = digits << 2 | (split & 3);
    }
    return static_cast<uint8_t>(high << 5 | TernaryTripleTable[static_cast<size_t>(digits)]);
  };

  Bytes out;
  for (size_t g = 0; g < padded; g += 3) {
    const bool allZero = s[g] == 0 && s[g + 1] == 0 && s[g + 2] == 0;
    const uint8_t first = code(&s[g], 0), second = code(&s[g], 1);
    if (n < 3) {
      if (!allZero) out = {first, second};
    } else if (g + 3 <= n) {
      out.push_back(first);
      out.push_back(second);
    } else if (!allZero) {
      out.push_back(first);
      if (second != 0) out.push_back(second);
    }
  }
  return out;
}

// Trims random 4-bit lines of valid levels, packs the span as line intake
// does, and checks the bytes against the reference and the unpacked levels
// against the span's pixels at their group positions.
TEST(DotPack, MatchesReferenceAndUnpacksToTheSpan) {
  testing::GuardedBuffer guard(8192);
  for (uint32_t seed = 1; seed <= 6000; ++seed) {
    std::mt19937 rng(seed);
    const Kind kind = seed % 2 ? kFive : kSix;
    const int levels = kind == kFive ? 5 : 6;
    const size_t length = 1 + rng() % (seed % 5 == 0 ? 600 : 20);
    Bytes line(length, 0);
    const int density = static_cast<int>(rng() % 100);
    for (auto& byte : line) {
      const int hi = static_cast<int>(rng() % 100) < density
                         ? static_cast<int>(rng() % static_cast<unsigned>(levels))
                         : 0;
      const int lo = static_cast<int>(rng() % 100) < density
                         ? static_cast<int>(rng() % static_cast<unsigned>(levels))
                         : 0;
      byte = static_cast<uint8_t>(hi << 4 | lo);
    }
    const uint8_t* placed = guard.PlaceAtEnd(line.data(), length);
    const int pixels = static_cast<int>(length) * 2;
    int16_t start = static_cast<int16_t>(rng() % static_cast<unsigned>(pixels + 1));
    int16_t count = static_cast<int16_t>(rng() % static_cast<unsigned>(pixels - start + 1));
    if (seed % 3 == 0) count = static_cast<int16_t>(pixels - start);  // up to the line's end
    const int spanStart = start, spanEnd = start + count;
    uint8_t edges[2];
    ASSERT_EQ(TrimSpan(placed, 4, &start, &count, edges), 0);
    if (edges[0] == 0) continue;
    const int f = start;
    const int spanBytes = count + 1 + (edges[1] != 0 ? 1 : 0);
    const std::string what = "seed " + std::to_string(seed) + " span " + std::to_string(spanStart) +
                             ".." + std::to_string(spanEnd);

    const Bytes expected = ReferencePack(kind, placed + f, spanBytes, edges, f);
    Bytes out;
    int n = 0;
    for (ScanPath path : testing::ScanPathsToTest()) {
      out.assign(2 * (static_cast<size_t>(spanBytes) + 5) / 3 + 2, 0xEE);
      n = PackOn(path, kind, out.data(), placed + f, spanBytes, edges, f);
      ASSERT_EQ(Bytes(out.begin(), out.begin() + n), expected)
          << what << " " << testing::ScanPathName(path);
      ASSERT_EQ(out[static_cast<size_t>(n)], 0xEE) << what << " " << testing::ScanPathName(path);
    }

    // The line's bytes from the first touched group on, with the pixels
    // outside the inked span cleared.
    Bytes span(length + 3, 0);
    for (int i = 0; i < pixels; ++i) {
      const size_t byte = static_cast<size_t>(i / 2);
      const int level = (line[byte] >> (i % 2 ? 0 : 4)) & 15;
      if (i >= spanStart && i < spanEnd && level != 0) {
        span[byte] = static_cast<uint8_t>(span[byte] | level << (i % 2 ? 0 : 4));
      }
    }
    const size_t groupStart = static_cast<size_t>(f / 3 * 3);
    Bytes unpacked(UnpackedLength(static_cast<size_t>(n)));
    const DecodeResult r =
        kind == kFive
            ? UnpackFiveLevel(out.data(), static_cast<size_t>(n), unpacked.data(), unpacked.size())
            : UnpackSixLevel(out.data(), static_cast<size_t>(n), unpacked.data(), unpacked.size());
    ASSERT_EQ(r.status, DecodeStatus::kOk) << what;
    ASSERT_EQ(r.produced, unpacked.size()) << what;
    for (size_t i = groupStart; i < span.size(); ++i) {
      const size_t k = i - groupStart;
      const uint8_t got = k < unpacked.size() ? unpacked[k] : 0;
      ASSERT_EQ(got, span[i]) << what << ": line byte " << i;
    }
  }
}

// Whole bytes of any value (levels above the valid ones included), every
// offset remainder, edge bytes of any value and spans that end at an
// inaccessible page: the vector paths give the portable path's bytes.
TEST(DotPack, EveryPathMatchesThePortableTables) {
  const std::vector<ScanPath> paths = testing::ScanPathsToTest();
  testing::GuardedBuffer guard(8192);
  const uint32_t seed = 0x5ca1ab1e;
  std::mt19937 rng(seed);
  for (int round = 0; round < 4000; ++round) {
    // Mostly line-sized spans, some just around the vector steps of 48 and
    // 96 bytes.
    const int step = round % 8 == 0 ? 48 : 96;
    const int count = round % 4 == 0 ? step - 6 + static_cast<int>(rng() % 20)
                                     : 1 + static_cast<int>(rng() % (round % 3 ? 400 : 3000));
    Bytes span(static_cast<size_t>(count));
    const int alphabet = round % 2 ? 256 : 6;
    for (auto& b : span) {
      b = alphabet == 256 ? static_cast<uint8_t>(rng())
                          : static_cast<uint8_t>((rng() % 6) << 4 | (rng() % 6));
    }
    const uint8_t edges[2] = {static_cast<uint8_t>(1 + rng() % 255),
                              static_cast<uint8_t>(rng() % 3 ? 0 : rng())};
    const int offset = static_cast<int>(rng() % 3000);
    const uint8_t* placed = guard.PlaceAtEnd(span.data(), span.size());
    for (Kind kind : {kFive, kSix}) {
      Bytes expected(2 * static_cast<size_t>(count) / 3 + 8, 0xEE);
      const int want =
          PackOn(ScanPath::kPortable, kind, expected.data(), placed, count, edges, offset);
      expected.resize(static_cast<size_t>(want));
      for (ScanPath path : paths) {
        Bytes out(expected.size() + 8, 0xEE);
        const int got = PackOn(path, kind, out.data(), placed, count, edges, offset);
        ASSERT_EQ(Bytes(out.begin(), out.begin() + got), expected)
            << "seed " << seed << " round " << round << " kind " << kind << " count " << count
            << " offset " << offset << " " << testing::ScanPathName(path);
        for (size_t i = static_cast<size_t>(got); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE);
      }
    }
  }
}

TEST(DotPack, OffsetCountsOnlyModuloThree) {
  const Bytes span = {0x12, 0x43, 0x21, 0x04, 0x30};
  const uint8_t edges[2] = {0x02, 0x30};
  for (Kind kind : {kFive, kSix}) {
    for (int offset = 0; offset < 3; ++offset) {
      Bytes a(8), b(8);
      const int na = Pack(kind, a.data(), span.data(), 5, edges, offset);
      const int nb = Pack(kind, b.data(), span.data(), 5, edges, offset + 3 * 1000);
      EXPECT_EQ(na, nb);
      EXPECT_EQ(a, b) << "kind " << kind << " offset " << offset;
    }
  }
}

TEST(DotPack, SixLevelAboveFiveStaysInTheFraming) {
  // Levels 6-15 have no dot code; the packer still writes no more bytes
  // than the framing gives, and the codes it writes do not unpack.
  for (int level = 6; level < 16; ++level) {
    const uint8_t byte = static_cast<uint8_t>(level << 4 | level);
    const Bytes span = {byte, byte, byte, byte};
    const uint8_t edges[2] = {byte, 0};
    Bytes out(8, 0xEE);
    const int n = Pack(kSix, out.data(), span.data(), 4, edges, 0);
    EXPECT_LE(n, 4) << "level " << level;
    EXPECT_EQ(out[static_cast<size_t>(n)], 0xEE);
    Bytes pixels(6);
    EXPECT_EQ(
        UnpackSixLevel(out.data(), static_cast<size_t>(n), pixels.data(), pixels.size()).status,
        DecodeStatus::kInvalidCode)
        << "level " << level;
  }
}

TEST(DotPack, WritesNothingOutsideTheCallersPromises) {
  const uint8_t in[3] = {0x11, 0x11, 0x11};
  const uint8_t edges[2] = {0x11, 0};
  for (Kind kind : {kFive, kSix}) {
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(Pack(kind, out, in, 0, edges, 0), 0);
    EXPECT_EQ(Pack(kind, out, in, -3, edges, 0), 0);
    EXPECT_EQ(Pack(kind, out, in, 3, edges, -1), 0);
    EXPECT_EQ(Pack(kind, out, in, 3, nullptr, 0), 0);
    EXPECT_EQ(Pack(kind, out, nullptr, 3, edges, 0), 0);
    EXPECT_EQ(out[0], 0xEE);
    // A short single group of zeros writes nothing either.
    const uint8_t zero[2] = {0, 0};
    EXPECT_EQ(Pack(kind, out, in, 1, zero, 0), 0);
    EXPECT_EQ(out[0], 0xEE);
  }
}

}  // namespace
}  // namespace inkband
