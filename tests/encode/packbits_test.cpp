#include "encode/packbits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "encode/guarded_buffer.h"
#include "encode/packbits_decode.h"
#include "encode/packbits_reference.h"
#include "support/stream_bytes.h"

namespace inkband {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(uint8_t value, size_t n) { return Bytes(n, value); }
Bytes Counting(uint8_t from, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}
using inkband::testing::Cat;

// Every way through the encoder that this CPU can run, each forced.
struct Route {
  ScanPath path;
  PackBitsMethod method;
  const char* name;
};

std::vector<Route> Routes() {
  const Route all[] = {
      {ScanPath::kPortable, PackBitsMethod::kRunFirst, "portable"},
      {ScanPath::kAvx2, PackBitsMethod::kRunFirst, "avx2"},
      {ScanPath::kAvx2, PackBitsMethod::kRunStarts, "avx2 run starts"},
      {ScanPath::kAvx2, PackBitsMethod::kChosen, "avx2 chosen"},
      {ScanPath::kAvx2, PackBitsMethod::kManyRuns, "avx2 many runs"},
      {ScanPath::kAvx512, PackBitsMethod::kRunFirst, "avx512 run first"},
      {ScanPath::kAvx512, PackBitsMethod::kRunStarts, "avx512 run starts"},
      {ScanPath::kAvx512, PackBitsMethod::kChosen, "avx512 chosen"},
      {ScanPath::kPortable, PackBitsMethod::kManyRuns, "portable many runs"},
      {ScanPath::kNeon, PackBitsMethod::kRunFirst, "neon"},
  };
  std::vector<Route> routes;
  for (const Route& route : all) {
    if (ScanPathAvailable(route.path)) routes.push_back(route);
  }
  return routes;
}

Bytes Encode(const Route& route, const Bytes& in) {
  Bytes out(PackBitsBound(in.size()) + 16, 0xEE);
  const int n = PackBitsEncodeWith(route.path, route.method, out.data(), in.data(),
                                   static_cast<uint16_t>(in.size()));
  // Nothing is written past the reported length.
  for (size_t i = static_cast<size_t>(n); i < out.size(); ++i) {
    EXPECT_EQ(out[i], 0xEE) << "byte " << i << " written beyond the result " << n << " ("
                            << route.name << ")";
  }
  out.resize(static_cast<size_t>(n));
  return out;
}

struct EncodeCase {
  const char* name;
  Bytes in;
  Bytes out;
};

TEST(PackBitsEncode, WorkedExamples) {
  const std::vector<EncodeCase> cases = {
      {"one byte", {0x09}, {0x00, 0x09}},
      {"a pair, no literal open", {0x09, 0x09}, {0xFF, 0x09}},
      {"three equal", {0x07, 0x07, 0x07}, {0xFE, 0x07}},
      {"literal, repeat, literal",
       {0x01, 0x02, 0x03, 0x03, 0x03, 0x04},
       {0x01, 0x01, 0x02, 0xFE, 0x03, 0x00, 0x04}},
      {"first pair repeats, second joins",
       {0x05, 0x05, 0x06, 0x07, 0x07, 0x08},
       {0xFF, 0x05, 0x03, 0x06, 0x07, 0x07, 0x08}},
      {"pairs join, four close",
       {0x03, 0x04, 0x04, 0x05, 0x05, 0x06, 0x06, 0x06, 0x06},
       {0x04, 0x03, 0x04, 0x04, 0x05, 0x05, 0xFD, 0x06}},
      {"single then three", {0x01, 0x02, 0x02, 0x02}, {0x00, 0x01, 0xFE, 0x02}},
      {"130 zeros", Repeat(0x00, 130), {0x81, 0x00, 0xFF, 0x00}},
      {"128 equal", Repeat(0x5A, 128), {0x81, 0x5A}},
      {"129 equal", Repeat(0x5A, 129), {0x81, 0x5A, 0x00, 0x5A}},
      {"129 AA then 01", Cat({Repeat(0xAA, 129), {0x01}}), {0x81, 0xAA, 0x01, 0xAA, 0x01}},
      {"256 equal", Repeat(0x11, 256), {0x81, 0x11, 0x81, 0x11}},
      {"257 equal", Repeat(0x11, 257), {0x81, 0x11, 0x81, 0x11, 0x00, 0x11}},
      {"258 equal", Repeat(0x11, 258), {0x81, 0x11, 0x81, 0x11, 0xFF, 0x11}},
      {"literal of 128", Counting(0x01, 128), Cat({{0x7F}, Counting(0x01, 128)})},
      {"literal of 129", Counting(0x01, 129), Cat({{0x7F}, Counting(0x01, 128), {0x00, 0x81}})},
      {"pair after 125", Cat({Counting(0x01, 125), {0xFF, 0xFF, 0x80}}),
       Cat({{0x7F}, Counting(0x01, 125), {0xFF, 0xFF, 0x80}})},
      {"pair after 126", Cat({Counting(0x00, 126), {0xFF, 0xFF, 0x80}}),
       Cat({{0x7D}, Counting(0x00, 126), {0x02, 0xFF, 0xFF, 0x80}})},
      {"pair after 127", Cat({Counting(0x00, 127), {0xFF, 0xFF}}),
       Cat({{0x7E}, Counting(0x00, 127), {0x01, 0xFF, 0xFF}})},
      {"pair after a literal closed at 128", Cat({Counting(0x00, 128), {0xFF, 0xFF}}),
       Cat({{0x7F}, Counting(0x00, 128), {0xFF, 0xFF}})},
      // The stretch before a run: one literal run up to 128 bytes (past 64 the
      // vector paths move it in two parts).
      {"65 singles then a run", Cat({Counting(0x01, 65), Repeat(0xEE, 3)}),
       Cat({{0x40}, Counting(0x01, 65), {0xFE, 0xEE}})},
      {"127 singles then a run", Cat({Counting(0x01, 127), Repeat(0xEE, 3)}),
       Cat({{0x7E}, Counting(0x01, 127), {0xFE, 0xEE}})},
      {"128 singles then a run", Cat({Counting(0x01, 128), Repeat(0xEE, 3)}),
       Cat({{0x7F}, Counting(0x01, 128), {0xFE, 0xEE}})},
      {"the bound: 124 singles and two pairs", Cat({Counting(0x00, 124), {0xF0, 0xF0, 0xF1, 0xF1}}),
       Cat({{0x7D}, Counting(0x00, 124), {0xF0, 0xF0, 0x01, 0xF1, 0xF1}})},
  };
  for (const Route& route : Routes()) {
    for (const EncodeCase& c : cases) {
      EXPECT_EQ(Encode(route, c.in), c.out) << c.name << " (" << route.name << ")";
      EXPECT_EQ(testing::ReferencePackBits(c.in), c.out) << c.name << " (reference)";
    }
  }
}

TEST(PackBitsEncode, NothingForNoInput) {
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  const uint8_t in[1] = {1};
  EXPECT_EQ(PackBitsEncode(out, in, 0), 0);
  EXPECT_EQ(out[0], 0xEE);
}

TEST(PackBitsZeroRun, WorkedExamples) {
  const std::vector<std::pair<int16_t, Bytes>> cases = {
      {1, {0x00, 0x00}},
      {2, {0xFF, 0x00}},
      {3, {0xFE, 0x00}},
      {127, {0x82, 0x00}},
      {128, {0x81, 0x00}},
      {129, {0x81, 0x00, 0x00, 0x00}},
      {130, {0x81, 0x00, 0xFF, 0x00}},
      {256, {0x81, 0x00, 0x81, 0x00}},
      {257, {0x81, 0x00, 0x81, 0x00, 0x00, 0x00}},
      {300, {0x81, 0x00, 0x81, 0x00, 0xD5, 0x00}},
  };
  for (const auto& [n, expected] : cases) {
    Bytes out(expected.size() + 4, 0xEE);
    const uint16_t written = PackBitsZeroRun(out.data(), n);
    out.resize(written);
    EXPECT_EQ(out, expected) << "n = " << n;
  }
}

TEST(PackBitsZeroRun, DecodesToZerosForEveryCount) {
  Bytes out(2 * (32767 / 128 + 1));
  Bytes decoded(32767);
  for (int n = 1; n <= 32767; n += (n < 600 ? 1 : 97)) {
    const uint16_t written = PackBitsZeroRun(out.data(), static_cast<int16_t>(n));
    ASSERT_EQ(written, 2 * ((n + 127) / 128)) << "n = " << n;
    const DecodeResult r = PackBitsDecode(out.data(), written, decoded.data(), decoded.size());
    ASSERT_EQ(r.status, DecodeStatus::kOk) << "n = " << n;
    ASSERT_EQ(r.produced, static_cast<size_t>(n));
    for (size_t i = 0; i < r.produced; ++i) ASSERT_EQ(decoded[i], 0) << "n = " << n;
  }
}

TEST(PackBitsZeroRun, CodesNothingForCountsBelowOne) {
  for (int16_t n : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    uint8_t out[2] = {0xEE, 0xEE};
    EXPECT_EQ(PackBitsZeroRun(out, n), 0) << "n = " << n;
    EXPECT_EQ(out[0], 0xEE);
  }
}

// Where the runner knows whether the CPU has NEON (the ARM suites say so in
// INKBAND_EXPECT_NEON; the 32-bit ARM one also runs this program on an
// emulated CPU without NEON), the library's choice must follow the CPU: a
// NEON path reported on a CPU without it would crash the printer, and a
// missing one would leave it on the slower encoder.
TEST(PackBitsPaths, NeonExactlyWhereTheCpuHasIt) {
  const char* expect = std::getenv("INKBAND_EXPECT_NEON");
  if (expect == nullptr) GTEST_SKIP() << "the runner does not say whether this CPU has NEON";
  const bool neon = std::string(expect) == "1";
  EXPECT_EQ(ScanPathAvailable(ScanPath::kNeon), neon);
  EXPECT_EQ(BestScanPath() == ScanPath::kNeon, neon);
}

// Inputs of every shape the rules treat differently, from one seed.
Bytes MakeInput(std::mt19937& rng, int family) {
  auto pick = [&](size_t bound) { return static_cast<size_t>(rng() % bound); };
  Bytes in;
  switch (family) {
    case 0: {  // uniform noise: long literal runs
      in.resize(pick(700));
      for (auto& b : in) b = static_cast<uint8_t>(rng());
      break;
    }
    case 1: {  // a small alphabet: many pairs and short runs
      const size_t alphabet = 2 + pick(4);
      in.resize(pick(1200));
      for (auto& b : in) b = static_cast<uint8_t>(pick(alphabet));
      break;
    }
    case 2: {  // runs of the lengths around every limit
      static const size_t kLengths[] = {1,   1,   2,   2,   3,   4,   124, 125, 126,
                                        127, 128, 129, 130, 255, 256, 257, 258, 385};
      const size_t parts = 1 + pick(12);
      for (size_t p = 0; p < parts; ++p) {
        const size_t len = kLengths[pick(std::size(kLengths))];
        in.insert(in.end(), len, static_cast<uint8_t>(pick(4)));
      }
      break;
    }
    case 3: {  // literal stretches of 120-130 bytes ended by pairs
      const size_t parts = 1 + pick(6);
      for (size_t p = 0; p < parts; ++p) {
        const size_t len = 120 + pick(11);
        for (size_t i = 0; i < len; ++i) in.push_back(static_cast<uint8_t>(in.size() * 7 + 1));
        const uint8_t v = static_cast<uint8_t>(rng());
        in.insert(in.end(), 1 + pick(3), v);
        if (pick(2)) in.insert(in.end(), 2, static_cast<uint8_t>(v + 1));
      }
      break;
    }
    case 4: {  // halftoned 4-bit line of levels 0-5
      in.resize(pick(2500));
      for (auto& b : in) b = static_cast<uint8_t>(pick(6) << 4 | pick(6));
      break;
    }
    case 6: {  // dithered dot codes: short runs, pairs and singles mixed
      in.resize(pick(3000));
      uint8_t v = 0;
      for (size_t i = 0; i < in.size(); ++i) {
        if (pick(3) != 0) v = static_cast<uint8_t>(pick(5) * 9);
        in[i] = v;
      }
      break;
    }
    case 7: {  // runs of 3 to 200 between stretches of 0 to 135 bytes
      const size_t parts = 1 + pick(20);
      for (size_t p = 0; p < parts; ++p) {
        const size_t stretch = pick(8) == 0 ? 120 + pick(16) : pick(70);
        for (size_t i = 0; i < stretch; ++i) {
          // Distinct neighbours, with an occasional pair.
          const uint8_t b = static_cast<uint8_t>(in.empty() ? 1 : in.back() + 1 + pick(2));
          in.push_back(pick(9) == 0 && !in.empty() ? in.back() : b);
          if (in.size() >= 3 && in[in.size() - 1] == in[in.size() - 2] &&
              in[in.size() - 2] == in[in.size() - 3]) {
            ++in.back();
          }
        }
        const size_t run = pick(6) == 0 ? 125 + pick(140) : 3 + pick(70);
        const uint8_t v = static_cast<uint8_t>(in.empty() ? 7 : in.back() + 1);
        in.insert(in.end(), run, v);
      }
      break;
    }
    default: {  // a blank line with a few inked spans
      in.assign(pick(3000), 0);
      const size_t spans = pick(5);
      for (size_t s = 0; s < spans && !in.empty(); ++s) {
        const size_t at = pick(in.size());
        const size_t len = std::min(in.size() - at, 1 + pick(80));
        for (size_t i = 0; i < len; ++i) in[at + i] = static_cast<uint8_t>(pick(3) ? rng() : 0);
      }
      break;
    }
  }
  return in;
}

// Count bytes in a stream of units: each must be a valid one, never 0x80.
void ExpectNoReservedCount(const Bytes& code, const std::string& what) {
  size_t i = 0;
  while (i < code.size()) {
    ASSERT_NE(code[i], 0x80) << what << ": count byte 0x80 at " << i;
    i += code[i] < 0x80 ? code[i] + 2u : 2u;
  }
  EXPECT_EQ(i, code.size()) << what;
}

TEST(PackBitsEncode, MatchesReferenceAndRoundTrips) {
  testing::GuardedBuffer guard(65536);
  // Each line has its own seed, printed with any mismatch.
  for (uint32_t seed = 1; seed <= 4000; ++seed) {
    std::mt19937 rng(seed);
    const int family = static_cast<int>(seed % 8);
    const Bytes in = MakeInput(rng, family);
    const std::string what = "seed " + std::to_string(seed) + ", n " + std::to_string(in.size());
    const Bytes expected = testing::ReferencePackBits(in);
    ASSERT_LE(expected.size(), PackBitsBound(in.size())) << what;
    ExpectNoReservedCount(expected, what);

    Bytes decoded(in.size());
    const DecodeResult r =
        PackBitsDecode(expected.data(), expected.size(), decoded.data(), decoded.size());
    ASSERT_EQ(r.status, DecodeStatus::kOk) << what;
    ASSERT_EQ(r.produced, in.size()) << what;
    ASSERT_EQ(decoded, in) << what;

    for (const Route& route : Routes()) {
      ASSERT_EQ(Encode(route, in), expected) << what << " (" << route.name << ")";
      // Input against an inaccessible page on either side: no read outside it.
      Bytes out(PackBitsBound(in.size()));
      for (const uint8_t* placed :
           {guard.PlaceAtEnd(in.data(), in.size()), guard.PlaceAtStart(in.data(), in.size())}) {
        const int n = PackBitsEncodeWith(route.path, route.method, out.data(), placed,
                                         static_cast<uint16_t>(in.size()));
        ASSERT_EQ(Bytes(out.begin(), out.begin() + n), expected)
            << what << " (" << route.name << ")";
      }
    }
  }
}

// Lines built around the limits of the faster encoders: the most runs a
// 64-byte word can start, runs and stretches across word edges, stretches of
// 127 to 129 bytes, runs of 256 to 385 and lines on either side of 4096.
TEST(PackBitsEncode, CraftedLinesMatchReference) {
  auto triples = [](size_t n, int values) {
    Bytes in(n);
    for (size_t i = 0; i < n; ++i)
      in[i] = static_cast<uint8_t>(i / 3 % static_cast<size_t>(values));
    return in;
  };
  auto runsBetween = [](size_t stretch, size_t run, size_t total) {
    Bytes in;
    while (in.size() < total) {
      for (size_t i = 0; i < stretch; ++i) in.push_back(static_cast<uint8_t>(in.size() % 200 + 1));
      in.insert(in.end(), run, 0xEE);
    }
    in.resize(total);
    return in;
  };
  std::vector<std::pair<std::string, Bytes>> lines = {
      {"runs of three, two values", triples(4096, 2)},
      {"runs of three, 4097 bytes", triples(4097, 3)},
      {"runs of three, 4095 bytes", triples(4095, 3)},
      {"singles and runs of three", runsBetween(1, 3, 3000)},
      {"no stretch between runs", Cat({Repeat(1, 3), Repeat(2, 4), Repeat(3, 3), {4}})},
      {"pair opens each stretch",
       Cat({Repeat(1, 3), {5, 5, 6}, Repeat(2, 3), {7, 7}, Repeat(3, 5)})},
      {"run across a word edge", Cat({Counting(1, 62), Repeat(0xAA, 5), Counting(100, 70)})},
      {"run from a word edge", Cat({Counting(1, 64), Repeat(0xAA, 64), Counting(100, 70)})},
      {"run to a word edge", Cat({Counting(1, 61), Repeat(0xAA, 3), Counting(100, 70)})},
  };
  for (size_t stretch : {size_t{126}, size_t{127}, size_t{128}, size_t{129}, size_t{300}}) {
    lines.push_back({"stretches of " + std::to_string(stretch), runsBetween(stretch, 4, 3000)});
  }
  for (size_t run :
       {size_t{255}, size_t{256}, size_t{257}, size_t{258}, size_t{385}, size_t{2000}}) {
    lines.push_back({"runs of " + std::to_string(run), runsBetween(3, run, 4000)});
  }
  for (const auto& [name, in] : lines) {
    const Bytes expected = testing::ReferencePackBits(in);
    for (const Route& route : Routes()) {
      EXPECT_EQ(Encode(route, in), expected) << name << " (" << route.name << ")";
    }
  }
}

// The last word of a vector encoder's map covers only the bytes left (1 to
// 64 of them); a map bit past the end would be a run that is not there.
// Every length over three words, each line ending in runs and pairs, placed
// against an inaccessible page.
TEST(PackBitsEncode, EveryLengthOfTheLastWordMatchesReference) {
  testing::GuardedBuffer guard(4096);
  for (size_t n = 1; n <= 200; ++n) {
    const size_t tail = n < 66 ? n : 66;
    const std::pair<const char*, Bytes> lines[] = {
        {"ends in a long run", Cat({Counting(1, n - tail), Repeat(0xAA, tail)})},
        {"ends in a run of three", n < 3 ? Repeat(7, n) : Cat({Counting(1, n - 3), Repeat(7, 3)})},
        {"ends in a pair", n < 2 ? Repeat(7, n) : Cat({Counting(1, n - 2), Repeat(7, 2)})},
    };
    for (const auto& [shape, in] : lines) {
      const std::string what = std::string(shape) + ", n " + std::to_string(n);
      const Bytes expected = testing::ReferencePackBits(in);
      for (const Route& route : Routes()) {
        EXPECT_EQ(Encode(route, in), expected) << what << " (" << route.name << ")";
        Bytes out(PackBitsBound(n));
        const int written =
            PackBitsEncodeWith(route.path, route.method, out.data(), guard.PlaceAtEnd(in.data(), n),
                               static_cast<uint16_t>(n));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + written), expected)
            << what << " at a page's end (" << route.name << ")";
      }
    }
  }
}

TEST(PackBitsEncode, LongestLinesMatchReference) {
  // Up to the callers' 32767 bytes, and beyond it as far as the count goes.
  for (size_t n : {size_t{32767}, size_t{32768}, size_t{65535}}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      std::mt19937 rng(seed);
      Bytes in(n);
      for (auto& b : in) b = static_cast<uint8_t>(rng() % (seed % 3 == 0 ? 256 : 3));
      const std::string what = "n " + std::to_string(n) + " seed " + std::to_string(seed);
      const Bytes expected = testing::ReferencePackBits(in);
      ASSERT_LE(expected.size(), PackBitsBound(in.size())) << what;
      for (const Route& route : Routes()) {
        ASSERT_EQ(Encode(route, in), expected) << what << " (" << route.name << ")";
      }
      Bytes out(PackBitsBound(in.size()));
      EXPECT_EQ(
          static_cast<size_t>(PackBitsEncode(out.data(), in.data(), static_cast<uint16_t>(n))),
          expected.size())
          << what;
    }
  }
}

}  // namespace
}  // namespace inkband
