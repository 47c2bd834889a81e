// Whole pages through the exported calls, compared byte for byte with the
// streams the printer expects.
#include <gtest/gtest.h>

#include "encode/dot_pack.h"
#include "encode/packbits.h"
#include "support/test_host.h"

namespace inkband::testing {
namespace {

const Bytes kPageStart = {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01};
const Bytes kBands16 = {0x1B, 0x28, 0x4A, 0x01, 0x00, 0x10};
const Bytes kRMode0 = {0x1B, 0x28, 0x72, 0x02, 0x00, 0x62, 0x00};
const Bytes kColourK = {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B};
const Bytes kEmptyBand = {0x1B, 0x28, 0x46, 0x00, 0x00};

Bytes BandData(const Bytes& body) {
  return Concat({{0x1B, 0x28, 0x46, static_cast<uint8_t>(body.size() & 0xff),
                  static_cast<uint8_t>(body.size() >> 8)},
                 body});
}

// The ESC ( F body of a one-line band: the stored line at position pos.
Bytes OneLineBody(const Bytes& stored, int pos, int height = 16) {
  return Concat({Repeat(0x80, static_cast<size_t>(pos)),
                 stored,
                 {0x80},
                 Repeat(0x80, static_cast<size_t>(height - pos - 1))});
}

TEST(WorkedPage, OnePlanePageGivesHeaderThenOneBand) {
  TestJob job(OnePlane());
  ASSERT_TRUE(job.Ready());
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  ASSERT_EQ(job.Send(Line(0, {{0x00, 0xFF, 0x00, 0x00}}, 8)), OUTPUT_OK);
  EXPECT_EQ(job.LastCount(), 1);
  EXPECT_EQ(job.LastOutput(), Concat({kPageStart, kBands16, kRMode0}));
  EXPECT_EQ(job.LastOutput().size(), 19u);

  ASSERT_EQ(job.EndPage(), OUTPUT_OK);
  const Bytes flush = Concat(
      {kColourK, {0x1B, 0x28, 0x46, 0x14, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x80}, Repeat(0x80, 15)});
  EXPECT_EQ(job.LastOutput(), flush);
  EXPECT_EQ(job.LastOutput().size(), 31u);
}

TEST(WorkedPage, FirstInkedLine40SkipsTwoBlankBands) {
  TestJob job(FourMonoPlanes());
  ASSERT_TRUE(job.Ready());
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  ASSERT_EQ(job.Send(Line(40, {{0x00, 0x80}, {}, {}, {}}, 8)), OUTPUT_OK);
  // Nothing but the header yet: line 40 waits at position 8 of band 2.
  EXPECT_EQ(job.LastOutput(), Concat({kPageStart, kBands16, kRMode0}));
  ASSERT_EQ(job.EndPage(), OUTPUT_OK);
  const Bytes stored = {0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(job.LastOutput(), Concat({{0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x02},
                                      {0x1B, 0x28, 0x4C, 0x04, 0x00, 'C', 'M', 'Y', 'K'},
                                      BandData(OneLineBody(stored, 8)),
                                      kEmptyBand,
                                      kEmptyBand,
                                      kEmptyBand}));
}

TEST(WorkedPage, RCommandFollowsEachPagesMode) {
  struct Case {
    int16_t mode;
    Bytes command;
  } cases[] = {
      {0, kRMode0},
      {1, {0x1B, 0x28, 0x72, 0x02, 0x00, 0x62, 0x01}},
      {2, {0x1B, 0x28, 0x72, 0x02, 0x00, 0x62, 0x03}},
      {3, kRMode0},
      {-1, kRMode0},
      {10, {}},
  };
  // One job, one page per mode: the mode is taken over at every page start.
  TestJob job(OnePlane());
  ASSERT_TRUE(job.Ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    JobSettings page = OnePlane();
    page.rCommandMode = c.mode;
    // Media and quality of a page record change nothing in the job's planes.
    page.mediaCode = 26;
    page.qualityCode = 0;
    ASSERT_EQ(job.StartPage(page), OUTPUT_OK);
    ASSERT_EQ(job.Send(Line(0, {{}}, 8)), OUTPUT_OK);  // a blank line still opens the page
    EXPECT_EQ(job.LastOutput(), Concat({kPageStart, kBands16, c.command}));
    ASSERT_EQ(job.Send(Line(1, {{0x01}}, 8)), OUTPUT_OK);
    EXPECT_EQ(job.LastCount(), 0);
    ASSERT_EQ(job.EndPage(), OUTPUT_OK);
    EXPECT_EQ(job.LastOutput(), Concat({kColourK, BandData(OneLineBody({0x00, 0x01}, 1))}));
  }
}

TEST(WorkedPage, PagesWithoutInk) {
  TestJob job(OnePlane());
  ASSERT_TRUE(job.Ready());
  // No producing call at all: not even the header.
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  ASSERT_EQ(job.EndPage(), OUTPUT_OK);
  EXPECT_EQ(job.LastCount(), 0);
  EXPECT_TRUE(job.Stream().empty());
  // Blank lines only: the header alone.
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  for (int32_t n = 0; n < 40; ++n) ASSERT_EQ(job.Send(Line(n, {{0x00, 0x00}}, 8)), OUTPUT_OK);
  ASSERT_EQ(job.EndPage(), OUTPUT_OK);
  EXPECT_EQ(job.LastCount(), 0);
  EXPECT_EQ(job.Stream(), Concat({kPageStart, kBands16, kRMode0}));
}

TEST(WorkedPage, SixteenLinesCompleteABandInTheSixteenthCall) {
  TestJob job(FourMonoPlanes());
  ASSERT_TRUE(job.Ready());
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  for (int32_t n = 0; n < 15; ++n) {
    ASSERT_EQ(job.Send(Line(n, {{0x40}, {0x40}, {}, {}}, 8)), OUTPUT_OK);
    if (n > 0) {
      EXPECT_EQ(job.LastCount(), 0) << n;
    }
  }
  ASSERT_EQ(job.Send(Line(15, {{0x40}, {0x40}, {}, {}}, 8)), OUTPUT_OK);
  Bytes body;
  for (int k = 0; k < 16; ++k) body = Concat({body, {0x00, 0x40, 0x80}});
  EXPECT_EQ(job.LastOutput(), Concat({{0x1B, 0x28, 0x4C, 0x04, 0x00, 'C', 'M', 'Y', 'K'},
                                      BandData(body),
                                      BandData(body),
                                      kEmptyBand,
                                      kEmptyBand}));
  ASSERT_EQ(job.EndPage(), OUTPUT_OK);
  EXPECT_EQ(job.LastCount(), 0);
}

TEST(WorkedPage, BlankBandsBetweenInkedBandsGiveOneSkipAndNoSecondColourList) {
  TestJob job(OnePlane());
  ASSERT_TRUE(job.Ready());
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  ASSERT_EQ(job.Send(Line(3, {{0x01}}, 8)), OUTPUT_OK);
  // Line 20 lies in band 1: band 0 is written.
  ASSERT_EQ(job.Send(Line(20, {{0x02}}, 8)), OUTPUT_OK);
  EXPECT_EQ(job.LastOutput(), Concat({kColourK, BandData(OneLineBody({0x00, 0x01}, 3))}));
  // Line 100 lies in band 6: band 1 is written, bands 2 to 5 are blank.
  ASSERT_EQ(job.Send(Line(100, {{0x03}}, 8)), OUTPUT_OK);
  EXPECT_EQ(job.LastOutput(), BandData(OneLineBody({0x00, 0x02}, 4)));
  ASSERT_EQ(job.EndPage(), OUTPUT_OK);
  EXPECT_EQ(job.LastOutput(), Concat({{0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x04},
                                      BandData(OneLineBody({0x00, 0x03}, 4))}));
}

TEST(WorkedPage, LinesThatDoNotAdvanceTakeTheNextPosition) {
  TestJob job(OnePlane());
  ASSERT_TRUE(job.Ready());
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  // 5, then 5 again, then 2 (going back), then 9: positions 5, 6, 7, 14.
  for (int32_t n : {5, 5, 2, 9}) {
    ASSERT_EQ(job.Send(Line(n, {{static_cast<uint8_t>(n)}}, 8)), OUTPUT_OK);
  }
  ASSERT_EQ(job.EndPage(), OUTPUT_OK);
  const Bytes body = Concat({Repeat(0x80, 5),
                             {0x00, 0x05, 0x80, 0x00, 0x05, 0x80, 0x00, 0x02, 0x80},
                             Repeat(0x80, 6),
                             {0x00, 0x09, 0x80},
                             {0x80}});
  EXPECT_EQ(job.LastOutput(), Concat({kColourK, BandData(body)}));
}

// Stored lines of single plane lines: the band body holds exactly the coded
// line at position 0.
TEST(WorkedPage, StoredLinesOfOneBitPlanes) {
  struct Case {
    const char* name;
    Bytes data;
    int16_t width, left, right;
    Bytes stored;  // empty: the plane is blank on this line
  } cases[] = {
      {"edges both sides", {0, 0, 0, 0x0F, 0xF0, 0, 0, 0}, 64, 0, 0, {0xFE, 0, 0, 0x0F, 0, 0xF0}},
      {"equal bytes stay two literals", {0, 0xFF, 0xFF, 0}, 32, 0, 0, {0, 0, 0, 0xFF, 0, 0xFF}},
      {"left margin cuts the first byte", {0, 0xFF, 0xFF, 0}, 32, 16, 0, {0xFF, 0, 0, 0xFF}},
      {"right margin cuts the last byte", {0xFF, 0xFF}, 16, 0, 8, {0, 0xFF}},
      {"negative right margin ends at width", {0xFF, 0xFF}, 12, 0, -20, {0, 0xFF, 0, 0xF0}},
      {"width equal to left margin", {0xFF}, 8, 8, 0, {}},
      {"negative left margin", {0xFF}, 8, -1, 0, {}},
      {"margins overlap", {0xFF, 0xFF}, 16, 10, 10, {}},
      {"ink only outside the range", {0xF0, 0x0F}, 16, 4, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestJob job(OnePlane());
    ASSERT_TRUE(job.Ready());
    ASSERT_EQ(job.StartPage(), OUTPUT_OK);
    Line line(0, {c.data}, 8);
    line.width[0] = c.width;
    line.left[0] = c.left;
    line.right[0] = c.right;
    ASSERT_EQ(job.Send(line), OUTPUT_OK);
    ASSERT_EQ(job.EndPage(), OUTPUT_OK);
    if (c.stored.empty()) {
      EXPECT_EQ(job.LastCount(), 0);
    } else {
      EXPECT_EQ(job.LastOutput(), Concat({kColourK, BandData(OneLineBody(c.stored, 0))}));
    }
  }
}

// Four-bit planes of a seven-plane job: plane 4 is unpacked, plane 0 is
// packed six-level.
TEST(WorkedPage, StoredLinesOfFourBitPlanes) {
  const Bytes colours = {0x1B, 0x28, 0x4C, 0x07, 0x00, 'C', 'M', 'Y', 'K', 'c', 'm', 'R'};
  struct Case {
    const char* name;
    size_t plane;
    Bytes data;
    int16_t width, left, right;
    Bytes stored;
  } cases[] = {
      {"unpacked, margins clear the neighbours",
       4,
       {0, 0x7A, 0xB5, 0},
       8,
       3,
       3,
       {0, 0, 0, 0x0A, 0, 0xB0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestJob job(SevenPlanes());
    ASSERT_TRUE(job.Ready());
    ASSERT_EQ(job.StartPage(), OUTPUT_OK);
    std::vector<Bytes> planes(7);
    planes[c.plane] = c.data;
    Line line(0, planes, 2);
    line.width[c.plane] = c.width;
    line.left[c.plane] = c.left;
    line.right[c.plane] = c.right;
    ASSERT_EQ(job.Send(line), OUTPUT_OK);
    ASSERT_EQ(job.EndPage(), OUTPUT_OK);
    Bytes expected = colours;
    for (size_t p = 0; p < 7; ++p) {
      expected = Concat({expected, p == c.plane ? BandData(OneLineBody(c.stored, 0)) : kEmptyBand});
    }
    EXPECT_EQ(job.LastOutput(), expected);
  }
}

// A packed plane whose span starts at byte 7: the groups before the one that
// holds byte 7 are four zero bytes, coded as one run, and the packer's output
// follows, packed from byte 7 at its offset in the line.
TEST(WorkedPage, PackedLineStartsWithTheZeroRunOfTheGroupsBeforeIt) {
  TestJob job(SevenPlanes());
  ASSERT_TRUE(job.Ready());
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  const Bytes data = {0, 0, 0, 0, 0, 0, 0, 0x50, 0x31, 0x24};
  std::vector<Bytes> planes(7);
  planes[0] = data;
  ASSERT_EQ(job.Send(Line(0, planes, 2)), OUTPUT_OK);
  ASSERT_EQ(job.EndPage(), OUTPUT_OK);

  uint8_t packed[8] = {};
  const uint8_t edges[2] = {0x50, 0x00};
  const int packedLength = PackSixLevel(packed, data.data() + 7, 3, nullptr, edges, 7);
  uint8_t coded[16] = {};
  const int codedLength = PackBitsEncode(coded, packed, static_cast<uint16_t>(packedLength));
  const Bytes stored = Concat({{0xFD, 0x00}, Bytes(coded, coded + codedLength)});

  const Bytes& out = job.LastOutput();
  const size_t firstBand = 12;  // after the seven-letter colour list
  ASSERT_GT(out.size(), firstBand + 5 + stored.size());
  const auto band = out.begin() + static_cast<std::ptrdiff_t>(firstBand);
  EXPECT_EQ(Bytes(band, band + static_cast<std::ptrdiff_t>(5 + 16 + stored.size())),
            BandData(OneLineBody(stored, 0)));
}

}  // namespace
}  // namespace inkband::testing
