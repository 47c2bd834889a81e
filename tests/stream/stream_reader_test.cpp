// The command-stream reader: structure of well-formed streams, and the byte
// offset of the first fault of malformed ones.
#include "inspect/stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/stream_bytes.h"

namespace inkband::host {
namespace {

using Bytes = std::vector<uint8_t>;

using inkband::testing::Cat;

const Bytes kHeader = {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01,
                       0x00, 0x02, 0x1B, 0x28, 0x72, 0x02, 0x00, 0x62, 0x03};
const Bytes kTwoColours = {0x1B, 0x28, 0x4C, 0x02, 0x00, 'C', 'M'};
const Bytes kEmpty = {0x1B, 0x28, 0x46, 0x00, 0x00};
// Two positions (band height 2): a line "00 80" whose data byte is 80, then none.
const Bytes kTwoLines = {0x1B, 0x28, 0x46, 0x04, 0x00, 0x00, 0x80, 0x80, 0x80};
const Bytes kSkip300 = {0x1B, 0x28, 0x65, 0x02, 0x00, 0x01, 0x2C};

StreamContents Read(const Bytes& b) { return ReadCommandStream(b.data(), b.size()); }

TEST(StreamReader, ReadsPagesBandsSkipsAndLines) {
  const Bytes stream =
      Cat({kHeader, kSkip300, kTwoColours, kTwoLines, kEmpty, kEmpty, kTwoLines, kHeader});
  const StreamContents got = Read(stream);
  ASSERT_FALSE(got.fault) << got.fault->problem;
  ASSERT_EQ(got.pages.size(), 2u);
  const StreamPage& page = got.pages[0];
  EXPECT_EQ(page.offset, 0u);
  EXPECT_EQ(page.end, stream.size() - kHeader.size());
  EXPECT_EQ(page.bandHeight, 2);
  EXPECT_EQ(page.rCommand, 3);
  EXPECT_EQ(page.colours, "CM");
  EXPECT_EQ(page.skippedBands, 300);
  EXPECT_EQ(page.commands.size(), 9u);
  ASSERT_EQ(page.bands.size(), 2u);
  EXPECT_EQ(page.bands[0].number, 300);
  EXPECT_EQ(page.bands[0].skipBefore, 300);
  EXPECT_EQ(page.bands[0].offset, 19u);  // the skip leads into the band
  EXPECT_EQ(page.bands[1].number, 301);
  EXPECT_EQ(page.bands[1].offset, 19u + 7 + 7 + 9 + 5);
  const PlaneBandData& first = page.bands[0].planes[0];
  ASSERT_EQ(first.lines.size(), 2u);
  EXPECT_EQ(first.lines[0].offset, 19u + 7 + 7 + 5);
  EXPECT_EQ(first.lines[0].length, 2u);  // 00 80: the 80 is data, not the end
  EXPECT_EQ(first.lines[1].length, 0u);
  EXPECT_TRUE(page.bands[0].planes[1].lines.empty());
  EXPECT_EQ(got.pages[1].offset, stream.size() - kHeader.size());
  EXPECT_TRUE(got.pages[1].bands.empty());
}

TEST(StreamReader, ReportsTheFirstFaultWithItsOffset) {
  struct Case {
    const char* name;
    Bytes stream;
    size_t offset;
  } cases[] = {
      {"no ESC", {0x00, 0x28, 0x49, 0x01, 0x00, 0x01}, 0},
      {"cut inside a command head", Cat({kHeader, {0x1B, 0x28, 0x46}}), 19},
      {"body past the end", Cat({kHeader, {0x1B, 0x28, 0x46, 0x10, 0x00, 0x80}}), 19},
      {"unknown letter", Cat({kHeader, {0x1B, 0x28, 0x5A, 0x00, 0x00}}), 19},
      {"before any page", Cat({kTwoColours}), 0},
      {"wrong page start body", {0x1B, 0x28, 0x49, 0x01, 0x00, 0x02}, 5},
      {"band height 0",
       {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00, 0x00},
       11},
      {"band data before colours", Cat({kHeader, kTwoLines}), 19},
      {"skip of 0", Cat({kHeader, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x00}}), 24},
      {"skip with a long body", Cat({kHeader, {0x1B, 0x28, 0x65, 0x03, 0x00, 0, 1, 0}}), 19},
      {"line without end byte",
       Cat({kHeader, kTwoColours, {0x1B, 0x28, 0x46, 0x02, 0x00, 0x00, 0x05}}), 19 + 7 + 7},
      {"literal past the body",
       Cat({kHeader, kTwoColours, {0x1B, 0x28, 0x46, 0x03, 0x00, 0x05, 0x01, 0x80}}), 19 + 7 + 5},
      {"too few lines", Cat({kHeader, kTwoColours, {0x1B, 0x28, 0x46, 0x01, 0x00, 0x80}}),
       19 + 7 + 6},
      {"too many lines",
       Cat({kHeader, kTwoColours, {0x1B, 0x28, 0x46, 0x03, 0x00, 0x80, 0x80, 0x80}}), 19 + 7 + 7},
      {"band missing a plane", Cat({kHeader, kTwoColours, kEmpty, kSkip300}), 19 + 7 + 5},
      {"band cut by the end", Cat({kHeader, kTwoColours, kEmpty}), 19 + 7 + 5},
      {"skip without a band", Cat({kHeader, kSkip300, kHeader}), 19 + 7},
      {"second colour list", Cat({kHeader, kTwoColours, kEmpty, kEmpty, kTwoColours}), 19 + 7 + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StreamContents got = Read(c.stream);
    ASSERT_TRUE(got.fault);
    EXPECT_EQ(got.fault->offset, c.offset) << got.fault->problem;
    EXPECT_FALSE(got.fault->problem.empty());
  }
}

TEST(StreamReader, NeverReadsPastAnyPrefix) {
  // Every prefix of a good stream is read within its own bytes: each one is
  // copied to a buffer of exactly its size, so a read beyond it shows under
  // the address sanitizer, and every prefix that cuts a command is a fault.
  const Bytes stream = Cat({kHeader, kSkip300, kTwoColours, kTwoLines, kEmpty});
  // Only the prefixes that end after whole commands and outside a band read
  // without a fault.
  const std::vector<size_t> whole = {0, 6, 12, 19, stream.size()};
  for (size_t n = 0; n <= stream.size(); ++n) {
    SCOPED_TRACE(n);
    const Bytes prefix(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
    const bool clean = std::find(whole.begin(), whole.end(), n) != whole.end();
    const StreamContents got = Read(prefix);
    EXPECT_EQ(!got.fault, clean);
    if (got.fault) {
      EXPECT_LE(got.fault->offset, n);
    }
  }
  EXPECT_FALSE(ReadCommandStream(nullptr, 0).fault);
}

}  // namespace
}  // namespace inkband::host
