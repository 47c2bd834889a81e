#include "encode/packbits_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "encode/dot_code_tables.h"
#include "encode/dot_unpack.h"
#include "encode/guarded_buffer.h"

namespace inkband {
namespace {

using Bytes = std::vector<uint8_t>;

struct DecodeCase {
  const char* name;
  Bytes in;
  size_t capacity;
  DecodeStatus status;
  size_t consumed;  // or the offset of the faulty byte
  Bytes out;        // what was written (all of it, also on failure)
};

// Runs a decoder with the input against an inaccessible page and the output
// in a buffer of exactly the capacity, itself against one.
void Check(DecodeResult (*decode)(const uint8_t*, size_t, uint8_t*, size_t),
           const std::vector<DecodeCase>& cases) {
  testing::GuardedBuffer input(4096), output(4096);
  for (const DecodeCase& c : cases) {
    const uint8_t* in = input.PlaceAtEnd(c.in.data(), c.in.size());
    const Bytes fill(c.capacity, 0xEE);
    uint8_t* out = output.PlaceAtEnd(fill.data(), fill.size());
    const DecodeResult r = decode(in, c.in.size(), out, c.capacity);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << DecodeStatusText(r.status);
    EXPECT_EQ(r.consumed, c.consumed) << c.name;
    EXPECT_EQ(r.produced, c.out.size()) << c.name;
    EXPECT_EQ(Bytes(out, out + c.out.size()), c.out) << c.name;
    for (size_t i = c.out.size(); i < c.capacity; ++i) {
      EXPECT_EQ(out[i], 0xEE) << c.name << ": byte " << i << " written";
    }
  }
}

TEST(PackBitsDecode, StreamsAndMalformedStreams) {
  Check(PackBitsDecode,
        {
            {"empty", {}, 4, DecodeStatus::kOk, 0, {}},
            {"literal and repeat",
             {0x01, 0x0A, 0x0B, 0xFE, 0x07},
             5,
             DecodeStatus::kOk,
             5,
             {0x0A, 0x0B, 0x07, 0x07, 0x07}},
            {"128 copies", {0x81, 0x33}, 128, DecodeStatus::kOk, 2, Bytes(128, 0x33)},
            {"literal cut short",
             {0x00, 0x01, 0x02, 0x09, 0x0A},
             8,
             DecodeStatus::kTruncated,
             2,
             {0x01}},
            {"repeat without its byte",
             {0xFF, 0x05, 0xFD},
             8,
             DecodeStatus::kTruncated,
             2,
             {0x05, 0x05}},
            {"reserved count",
             {0x00, 0x01, 0x80, 0x00, 0x02},
             8,
             DecodeStatus::kReservedCount,
             2,
             {0x01}},
            {"literal overflows",
             {0x00, 0x01, 0x02, 0x0A, 0x0B, 0x0C},
             3,
             DecodeStatus::kOverflow,
             2,
             {0x01}},
            {"repeat overflows",
             {0xFE, 0x01, 0xFE, 0x02},
             5,
             DecodeStatus::kOverflow,
             2,
             {0x01, 0x01, 0x01}},
            {"exactly the capacity",
             {0xFE, 0x01, 0xFE, 0x02},
             6,
             DecodeStatus::kOk,
             4,
             {0x01, 0x01, 0x01, 0x02, 0x02, 0x02}},
        });
}

TEST(PackBitsDecodeLine, StopsAtTheEndByte) {
  Check(
      PackBitsDecodeLine,
      {
          {"line then the next",
           {0x00, 0x09, 0xFF, 0x01, 0x80, 0x00, 0x05},
           8,
           DecodeStatus::kOk,
           5,
           {0x09, 0x01, 0x01}},
          {"blank line", {0x80}, 0, DecodeStatus::kOk, 1, {}},
          {"literal holding 0x80", {0x01, 0x80, 0x80, 0x80}, 4, DecodeStatus::kOk, 4, {0x80, 0x80}},
          {"repeat of 0x80", {0xFE, 0x80, 0x80}, 4, DecodeStatus::kOk, 3, {0x80, 0x80, 0x80}},
          {"no end byte",
           {0x00, 0x09, 0xFF, 0x01},
           8,
           DecodeStatus::kMissingEnd,
           4,
           {0x09, 0x01, 0x01}},
          {"empty input", {}, 8, DecodeStatus::kMissingEnd, 0, {}},
          {"truncated before the end", {0x02, 0x01, 0x80}, 8, DecodeStatus::kTruncated, 0, {}},
          {"overflow", {0xFD, 0x01, 0x80}, 3, DecodeStatus::kOverflow, 0, {}},
      });
}

TEST(PackBitsDecode, NullBuffersReadAndWriteNothing) {
  uint8_t out[4];
  const uint8_t in[2] = {0x00, 0x01};
  EXPECT_EQ(PackBitsDecode(nullptr, 5, out, 4).produced, 0u);
  EXPECT_EQ(PackBitsDecode(in, 2, nullptr, 4).status, DecodeStatus::kOverflow);
}

// Arbitrary bytes, against inaccessible pages on both buffers: the decoders
// stay inside them, and whatever they report as done is consistent.
TEST(PackBitsDecode, ArbitraryInputStaysInBounds) {
  testing::GuardedBuffer input(4096), output(4096);
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    Bytes in(rng() % 300);
    for (auto& b : in) b = static_cast<uint8_t>(rng());
    const size_t capacity = rng() % 600;
    const uint8_t* placed = input.PlaceAtEnd(in.data(), in.size());
    const Bytes fill(capacity, 0);
    uint8_t* out = output.PlaceAtEnd(fill.data(), capacity);
    for (auto decode : {PackBitsDecode, PackBitsDecodeLine}) {
      const DecodeResult r = decode(placed, in.size(), out, capacity);
      const std::string what = "seed " + std::to_string(seed);
      ASSERT_LE(r.consumed, in.size()) << what;
      ASSERT_LE(r.produced, capacity) << what;
      if (r.status != DecodeStatus::kOk && r.status != DecodeStatus::kMissingEnd) {
        // The offset names the count byte of the unit that failed.
        ASSERT_LT(r.consumed, in.size()) << what;
      }
    }
    Bytes pixels(3 * (in.size() + 1) / 2);
    uint8_t* at = output.PlaceAtEnd(pixels.data(), pixels.size());
    for (auto unpack : {UnpackFiveLevel, UnpackSixLevel}) {
      const DecodeResult r = unpack(placed, in.size(), at, pixels.size());
      ASSERT_LE(r.consumed, in.size()) << "seed " << seed;
      ASSERT_LE(r.produced, pixels.size()) << "seed " << seed;
    }
  }
}

// Every code byte, unpacked alone, either gives levels that code back to it
// or is refused.
TEST(DotUnpack, AcceptsExactlyTheCodesOfValidLevels) {
  for (int code = 0; code < 256; ++code) {
    const uint8_t byte = static_cast<uint8_t>(code);
    uint8_t pixels[3];

    const DecodeResult five = UnpackFiveLevel(&byte, 1, pixels, 3);
    const int pair = code >> 3;
    const bool fiveValid = (pair <= 20 || (pair >= 24 && pair <= 27)) && (code & 7) <= 4;
    if (fiveValid) {
      ASSERT_EQ(five.status, DecodeStatus::kOk) << "five-level code " << code;
      const int p1 = pixels[0] >> 4, p2 = pixels[0] & 15, p3 = pixels[1] >> 4;
      EXPECT_EQ(PairCodeTable[static_cast<size_t>(p1 * 16 + p2)] | p3, code);
      EXPECT_TRUE(p1 <= 4 && p2 <= 4 && p3 <= 4);
      EXPECT_EQ(pixels[1] & 15, 0);
      EXPECT_EQ(pixels[2], 0);
    } else {
      EXPECT_EQ(five.status, DecodeStatus::kInvalidCode) << "five-level code " << code;
      EXPECT_EQ(five.consumed, 0u);
    }

    const DecodeResult six = UnpackSixLevel(&byte, 1, pixels, 3);
    if ((code & 0x1f) <= 26) {
      ASSERT_EQ(six.status, DecodeStatus::kOk) << "six-level code " << code;
      const int levels[3] = {pixels[0] >> 4, pixels[0] & 15, pixels[1] >> 4};
      int high = 0, ternary = 0;
      for (int v : levels) {
        ASSERT_LE(v, 5) << "six-level code " << code;
        high = high << 1 | (v >= 3);
        ternary = ternary * 3 + v % 3;
      }
      EXPECT_EQ(high << 5 | ternary, code);
    } else {
      EXPECT_EQ(six.status, DecodeStatus::kInvalidCode) << "six-level code " << code;
    }
  }
}

TEST(DotUnpack, ReportsTheFaultyByteAndRoom) {
  // 0xB8 = pair code 23, which no pair of levels has.
  const uint8_t five[4] = {0x33, 0x84, 0x00, 0xB8};
  uint8_t pixels[6];
  std::memset(pixels, 0xEE, sizeof pixels);
  DecodeResult r = UnpackFiveLevel(five, 4, pixels, 6);
  EXPECT_EQ(r.status, DecodeStatus::kInvalidCode);
  EXPECT_EQ(r.consumed, 3u);
  EXPECT_EQ(r.produced, 3u);
  EXPECT_EQ(Bytes(pixels, pixels + 3), (Bytes{0x12, 0x34, 0x04}));
  EXPECT_EQ(pixels[3], 0xEE);

  const uint8_t six[3] = {0xB2, 0x30, 0x09};
  r = UnpackSixLevel(six, 3, pixels, 5);
  EXPECT_EQ(r.status, DecodeStatus::kOverflow);
  EXPECT_EQ(r.consumed, 2u);
  EXPECT_EQ(r.produced, 3u);
  EXPECT_EQ(Bytes(pixels, pixels + 3), (Bytes{0x50, 0x31, 0x24}));
  EXPECT_EQ(UnpackedLength(3), 6u);
  r = UnpackSixLevel(six, 3, pixels, 6);
  EXPECT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(Bytes(pixels, pixels + 6), (Bytes{0x50, 0x31, 0x24, 0x10, 0x00, 0x00}));
}

}  // namespace
}  // namespace inkband
