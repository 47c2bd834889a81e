// Limits of line intake and page calls: band bodies at the 16-bit length
// limit, lines longer than a slot, page calls in sequence and after a failed
// page. Line numbers at the 32-bit limits and null arguments are one table
// each in tests/reliability/hostile_host_test.cpp.
#include <gtest/gtest.h>

#include "inspect/stream_reader.h"
#include "job/output_context.h"
#include "support/instrumented_blocks.h"
#include "support/test_host.h"

namespace inkband::testing {
namespace {

// A one-bit line of n bytes, 55 then alternately AA and 55, ending in FF: no
// two neighbours are equal, so it codes as 2 bytes for the first edge and
// m + ceil(m / 128) for the m = n - 1 bytes after it.
Bytes Unruly(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = i % 2 == 0 ? 0x55 : 0xAA;
  b[n - 1] = 0xFF;
  return b;
}

host::StreamContents ReadBack(const Bytes& stream) {
  return host::ReadCommandStream(stream.data(), stream.size());
}

TEST(LineLimits, BandBodyUpTo65535BytesAndNotOneMore) {
  // A full line: 4096 bytes, of which the 32767 pixels leave out the last
  // one, so the last byte becomes an edge of its own: 2 + 4094 + 32 + 2 =
  // 4130 bytes coded. Fifteen of them with the sixteen end bytes make 61966,
  // which leaves 3569 bytes for the last position.
  auto full = [](int32_t n) {
    Line line(n, {Unruly(4096)}, 8);
    line.width[0] = 32767;
    return line;
  };
  const Bytes refusedLine = Unruly(3541);  // 2 + 3540 + 28 = 3570 bytes coded
  const Bytes lastLine = Unruly(3540);     // 2 + 3539 + 28 = 3569
  TestJob job(OnePlane());
  TestJob plain(OnePlane());  // the same page without the refused line
  ASSERT_TRUE(job.Ready() && plain.Ready());
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  ASSERT_EQ(plain.StartPage(), OUTPUT_OK);
  for (int32_t n = 0; n < 15; ++n) {
    ASSERT_EQ(job.Send(full(n)), OUTPUT_OK);
    ASSERT_EQ(plain.Send(full(n)), OUTPUT_OK);
  }
  const Line tooLongLine(15, {refusedLine}, 8);
  const LineInput tooLong = tooLongLine.Input();
  OutputList* list = nullptr;
  EXPECT_EQ(OutputProduceTwo(job.Handle(), &tooLong, &list), OUTPUT_REFUSED);
  EXPECT_EQ(list, nullptr);
  // Nothing moved: the line that fits still goes to position 15 and
  // completes the band.
  ASSERT_EQ(job.Send(Line(15, {lastLine}, 8)), OUTPUT_OK);
  ASSERT_EQ(plain.Send(Line(15, {lastLine}, 8)), OUTPUT_OK);
  const Bytes& band = job.LastOutput();
  ASSERT_GE(band.size(), 11u);
  EXPECT_EQ(Bytes(band.begin() + 6, band.begin() + 11), (Bytes{0x1B, 0x28, 0x46, 0xFF, 0xFF}));
  EXPECT_EQ(band.size(), 6u + 5u + 65535u);
  ASSERT_EQ(job.EndPage(), OUTPUT_OK);
  ASSERT_EQ(plain.EndPage(), OUTPUT_OK);
  EXPECT_TRUE(SameStream(job.Stream(), plain.Stream()));

  const host::StreamContents got = ReadBack(job.Stream());
  ASSERT_FALSE(got.fault) << got.fault->problem;
  ASSERT_EQ(got.pages.at(0).bands.size(), 1u);
  EXPECT_EQ(got.pages[0].bands[0].planes[0].lines[15].length, 3569u);
}

TEST(LineLimits, LinesLongerThanASlotAreStoredWhole) {
  // Four-bit unpacked plane, 32767 pixels of 16 levels that no run shortens:
  // over 16 KB per coded line, four times the old 4096-byte slot.
  TestJob job(SevenPlanes());
  ASSERT_TRUE(job.Ready());
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  Bytes wide(16384);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint8_t>(0x12 + i % 200);
  std::vector<Bytes> planes(7);
  planes[4] = wide;
  for (int32_t n = 0; n < 3; ++n) {
    Line line(n, planes, 2);
    line.width[4] = 32767;
    ASSERT_EQ(job.Send(line), OUTPUT_OK);
  }
  // A fourth such line would take the body past 65535 bytes.
  Line fourth(3, planes, 2);
  fourth.width[4] = 32767;
  const LineInput input = fourth.Input();
  OutputList* list = nullptr;
  EXPECT_EQ(OutputProduceTwo(job.Handle(), &input, &list), OUTPUT_REFUSED);
  ASSERT_EQ(job.EndPage(), OUTPUT_OK);
  const host::StreamContents got = ReadBack(job.Stream());
  ASSERT_FALSE(got.fault) << got.fault->problem;
  const auto& lines = got.pages.at(0).bands.at(0).planes.at(4).lines;
  ASSERT_EQ(lines.size(), 16u);
  for (int k = 0; k < 3; ++k) EXPECT_GT(lines[static_cast<size_t>(k)].length, 16384u);
  EXPECT_EQ(lines[3].length, 0u);
}

TEST(LineLimits, PageCallsInSequence) {
  TestJob job(OnePlane());
  ASSERT_TRUE(job.Ready());
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  EXPECT_EQ(OutputProduce(job.Handle(), 0, 0), OUTPUT_OK);
  EXPECT_EQ(OutputProduce(job.Handle(), 0, 0), OUTPUT_SEQUENCE_REFUSED);
  EXPECT_EQ(OutputComplete(job.Handle(), 0), OUTPUT_OK);
  EXPECT_EQ(OutputProduce(job.Handle(), 0, 0), OUTPUT_OK);
  EXPECT_EQ(OutputComplete(job.Handle(), 0), OUTPUT_OK);
  OutputResult* result = nullptr;
  EXPECT_EQ(OutputFormFeed(job.Handle(), &result, 0), OUTPUT_REFUSED);  // mode 0
  EXPECT_EQ(result, nullptr);
  OutputList* list = nullptr;
  EXPECT_EQ(OutputFlush(job.Handle(), &list), OUTPUT_OK);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ListCount(list), 0);

  JobSettings formFeed = OnePlane();
  formFeed.sequenceMode = 1;
  TestJob mode1(formFeed);
  ASSERT_TRUE(mode1.Ready());
  ASSERT_EQ(mode1.StartPage(), OUTPUT_OK);
  ASSERT_EQ(mode1.Send(Line(0, {{0xC0}}, 8)), OUTPUT_OK);
  ASSERT_EQ(OutputFormFeed(mode1.Handle(), &result, 0), OUTPUT_OK);
  ASSERT_NE(result, nullptr);
  OutputList* fromResult = ResultList(result);
  ASSERT_NE(fromResult, nullptr);
  EXPECT_EQ(ListCount(fromResult), 1);
  const OutputChunk* entries = ListEntries(fromResult);
  EXPECT_EQ(entries, mode1.Context()->listArray);
}

TEST(LineLimits, CloseReleasesLinksNoListAcknowledged) {
  BlockScope blocks;
  {
    TestJob job(SevenPlanes());
    ASSERT_TRUE(job.Ready());
    ASSERT_EQ(job.StartPage(), OUTPUT_OK);
    std::vector<Bytes> planes(7, Bytes(3000, 0x33));
    for (Bytes& p : planes) {
      for (size_t i = 0; i < p.size(); i += 2) p[i] = 0x21;
    }
    for (int32_t n = 0; n < 15; ++n) ASSERT_EQ(job.Send(Line(n, planes, 2)), OUTPUT_OK);
    const Line lastLine(15, planes, 2);
    const LineInput last = lastLine.Input();
    OutputList* list = nullptr;
    const long before = LiveBlocks();
    ASSERT_EQ(OutputProduceTwo(job.Handle(), &last, &list), OUTPUT_OK);
    ASSERT_GT(ListCount(list), 1);
    EXPECT_EQ(LiveBlocks(), before + 2 * (ListCount(list) - 1));
    // The host closes without acknowledging the list.
  }
  EXPECT_EQ(LiveBlocks(), 0);
}

TEST(LineLimits, APageThatEndedInFailureLeavesNoLineToTheNext) {
  JobSettings settings = SevenPlanes();
  TestJob job(settings);
  TestJob fresh(settings);
  ASSERT_TRUE(job.Ready() && fresh.Ready());
  ASSERT_EQ(job.StartPage(), OUTPUT_OK);
  std::vector<Bytes> dense(7, Bytes(3000, 0x21));
  for (int32_t n = 0; n < 12; ++n) ASSERT_EQ(job.Send(Line(n, dense, 2)), OUTPUT_OK);
  {
    BlockScope blocks;
    FailAllocation(1, true);
    EXPECT_EQ(job.EndPage(), OUTPUT_NO_MEMORY);
    EXPECT_EQ(job.LastCount(), 0);
  }
  // The next page's first band holds only its own line.
  std::vector<Bytes> one(7);
  one[2] = {0x30};
  for (TestJob* j : {&job, &fresh}) {
    j->ClearStream();
    ASSERT_EQ(j->StartPage(), OUTPUT_OK);
    ASSERT_EQ(j->Send(Line(0, one, 2)), OUTPUT_OK);
    ASSERT_EQ(j->EndPage(), OUTPUT_OK);
  }
  EXPECT_TRUE(SameStream(job.Stream(), fresh.Stream()));
}

}  // namespace
}  // namespace inkband::testing
