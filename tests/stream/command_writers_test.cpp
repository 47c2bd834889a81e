// The command writers on a real job's chain: command bytes, room margins at
// the end of a buffer, and raster skips split at 32767.
#include <gtest/gtest.h>

#include <vector>

#include "job/output_context.h"
#include "stream/band_flush.h"
#include "stream/command_chain.h"
#include "stream/printer_commands.h"
#include "support/instrumented_blocks.h"
#include "support/test_host.h"

namespace inkband::testing {
namespace {

// A set-up job whose first chain buffer has exactly free bytes left.
class ChainFixture : public ::testing::Test {
 protected:
  void SetUpJob(const JobSettings& settings) {
    job_ = std::make_unique<TestJob>(settings);
    ASSERT_TRUE(job_->Ready());
    context_ = job_->Context();
    ResetChain(context_);
  }
  ChainNode* FirstWithFree(int32_t free) {
    ChainNode* first = &context_->bandChain;
    std::memset(first->start, 0xEE, kChainBufferSize);
    first->write = first->start + (kChainBufferSize - free);
    return first;
  }
  Bytes Written(const ChainNode* link, int32_t from = 0) const {
    return Bytes(link->start + from, link->write);
  }
  int Links() const {
    int n = 0;
    for (const ChainNode* l = &context_->bandChain; l != nullptr; l = l->next) ++n;
    return n;
  }

  std::unique_ptr<TestJob> job_;
  OutputContext* context_ = nullptr;
};

TEST_F(ChainFixture, ColourListMarginAtTwelveAndElevenFreeBytes) {
  SetUpJob(JobSettings{411, 28, 0, 0});  // seven planes
  ChainNode* first = FirstWithFree(12);
  ChainNode* end = PutColourList(context_, 7, first);
  ASSERT_EQ(end, first);
  EXPECT_EQ(first->write - first->start, kChainBufferSize);
  EXPECT_EQ(Written(first, kChainBufferSize - 12),
            (Bytes{0x1B, 0x28, 0x4C, 0x07, 0x00, 'C', 'M', 'Y', 'K', 'c', 'm', 'R'}));

  first = FirstWithFree(11);
  FreeChainTail(context_);
  end = PutColourList(context_, 7, first);
  ASSERT_NE(end, nullptr);
  ASSERT_NE(end, first);
  EXPECT_EQ(first->write - first->start, kChainBufferSize - 11);
  EXPECT_EQ(Written(end).size(), 12u);
}

TEST_F(ChainFixture, ColourListsByPlaneCount) {
  SetUpJob(OnePlane());
  struct Case {
    int16_t planes;
    Bytes list;
  } cases[] = {
      {1, {0x1B, 0x28, 0x4C, 0x01, 0x00, 'K'}},
      {4, {0x1B, 0x28, 0x4C, 0x04, 0x00, 'C', 'M', 'Y', 'K'}},
      {6, {0x1B, 0x28, 0x4C, 0x06, 0x00, 'C', 'M', 'Y', 'K', 'c', 'm'}},
      {7, {0x1B, 0x28, 0x4C, 0x07, 0x00, 'C', 'M', 'Y', 'K', 'c', 'm', 'R'}},
      {3, {0x1B, 0x28, 0x4C, 0x01, 0x00, 'K'}},
      {0, {0x1B, 0x28, 0x4C, 0x01, 0x00, 'K'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planes);
    ResetChain(context_);
    ChainNode* end = PutColourList(context_, c.planes, &context_->bandChain);
    ASSERT_EQ(end, &context_->bandChain);
    EXPECT_EQ(Written(end), c.list);
  }
}

TEST_F(ChainFixture, BandDataWithSixFreeBytesLeavesItsLengthBehind) {
  SetUpJob(OnePlane());
  PlaneBand& band = context_->planeBands[0];
  const uint8_t line[] = {0x00, 0x42};
  std::memcpy(band.lineSlot[0], line, 2);
  band.lineLength[0] = 2;

  ChainNode* first = FirstWithFree(6);
  ChainNode* end = PutBandData(context_, 16, band, first);
  ASSERT_NE(end, nullptr);
  ASSERT_NE(end, first);
  // ESC ( F and its length fill the buffer to 32767; the body starts anew.
  EXPECT_EQ(first->write - first->start, kChainBufferSize - 1);
  EXPECT_EQ(Written(first, kChainBufferSize - 6), (Bytes{0x1B, 0x28, 0x46, 0x12, 0x00}));
  EXPECT_EQ(Written(end), Concat({{0x00, 0x42, 0x80}, Repeat(0x80, 15)}));

  // An all-empty band is the bare command, and even its first position would
  // go to a new buffer: an empty body writes none.
  band.lineLength[0] = 0;
  first = FirstWithFree(6);
  FreeChainTail(context_);
  ASSERT_EQ(PutBandData(context_, 16, band, first), first);
  EXPECT_EQ(Written(first, kChainBufferSize - 6), (Bytes{0x1B, 0x28, 0x46, 0x00, 0x00}));
}

TEST_F(ChainFixture, BandDataOfOneLineAtPositionThree) {
  SetUpJob(OnePlane());
  PlaneBand& band = context_->planeBands[0];
  const Bytes line = {0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // ten bytes literal
  std::memcpy(band.lineSlot[3], line.data() + 1, 10);
  band.lineLength[3] = 10;
  ChainNode* end = PutBandData(context_, 16, band, &context_->bandChain);
  ASSERT_EQ(end, &context_->bandChain);
  EXPECT_EQ(Written(end), Concat({{0x1B, 0x28, 0x46, 0x1A, 0x00, 0x80, 0x80, 0x80},
                                  Bytes(line.begin() + 1, line.end()),
                                  {0x80},
                                  Repeat(0x80, 12)}));
}

TEST_F(ChainFixture, RasterSkipsSplitAt32767AndKeepTheirMargin) {
  SetUpJob(OnePlane());
  const Bytes full = {0x1B, 0x28, 0x65, 0x02, 0x00, 0x7F, 0xFF};
  struct Case {
    int32_t count;
    Bytes bytes;
  } cases[] = {
      {1, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01}},
      {300, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x01, 0x2C}},
      {32767, full},
      {32768, Concat({full, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01}})},
      {65535, Concat({full, full, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ResetChain(context_);
    ChainNode* end = PutRasterSkip(context_, c.count, &context_->bandChain);
    ASSERT_EQ(end, &context_->bandChain);
    EXPECT_EQ(Written(end), c.bytes);
  }
  // With 8 bytes free the 7-byte command would fit, but the margin is 14.
  ChainNode* first = FirstWithFree(8);
  ChainNode* end = PutRasterSkip(context_, 2, first);
  ASSERT_NE(end, first);
  EXPECT_EQ(first->write - first->start, kChainBufferSize - 8);
  EXPECT_EQ(Written(end), (Bytes{0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x02}));
  // With 15 free it stays.
  first = FirstWithFree(15);
  FreeChainTail(context_);
  EXPECT_EQ(PutRasterSkip(context_, 2, first), first);
}

TEST_F(ChainFixture, ListDescribesEveryBufferHoweverMany) {
  SetUpJob(OnePlane());
  // Forty buffers, each filled to the brim by raster skips.
  ChainNode* current = &context_->bandChain;
  const int32_t perBuffer = (kChainRoomLimit - kRasterSkipMargin) / kSkipCommandSize + 1;
  for (int i = 0; i < 40; ++i) {
    current = PutRasterSkip(context_, kMaxSkipCount * perBuffer, current);
    ASSERT_NE(current, nullptr);
  }
  ASSERT_EQ(Links(), 40);
  OutputList list{};
  FillOutputList(context_, &list);
  ASSERT_EQ(HostOrder(list.count), 40);
  size_t total = 0;
  const ChainNode* link = &context_->bandChain;
  for (int i = 0; i < 40; ++i, link = link->next) {
    // The records are packed: copy the fields out before comparing.
    const uint8_t* bytes = HostOrder(HostOrder(list.entries)[i].bytes);
    const uint16_t length = HostOrder(HostOrder(list.entries)[i].length);
    EXPECT_EQ(bytes, link->start);
    EXPECT_EQ(length, link->write - link->start);
    total += length;
  }
  EXPECT_EQ(total, static_cast<size_t>(perBuffer) * 40 * kSkipCommandSize);
  FreeChainTail(context_);
  EXPECT_EQ(Links(), 1);
}

TEST_F(ChainFixture, GrowingListArrayTakesTheHostsListAlong) {
  SetUpJob(OnePlane());
  auto* list = static_cast<OutputList*>(HostOrder(context_->resultAddr->listBlock));
  // As many links as the list array was made for, each with a few bytes, and
  // the host's list describing them.
  ChainNode* current = &context_->bandChain;
  current->write = current->start + 1;
  for (int i = 1; i < kListEntries; ++i) {
    current = ChainExtend(context_, current);
    ASSERT_NE(current, nullptr);
    current->write = current->start + 1 + i;
  }
  FillOutputList(context_, list);
  ASSERT_EQ(HostOrder(list->count), kListEntries);
  OutputChunk* const made = context_->listArray;
  // The record is packed: its fields are copied out before they are compared.
  auto entriesOf = [](const OutputList* l) -> OutputChunk* { return HostOrder(l->entries); };
  ASSERT_EQ(entriesOf(list), made);
  struct Said {
    uint8_t* bytes;
    uint16_t length;
  };
  std::vector<Said> said;
  for (int i = 0; i < kListEntries; ++i) said.push_back({made[i].bytes, made[i].length});

  // The growth refused: array, capacity and list stay, and no link is added.
  {
    BlockScope blocks;
    FailAllocation(1);
    EXPECT_EQ(ChainExtend(context_, current), nullptr);
  }
  EXPECT_EQ(context_->listArray, made);
  EXPECT_EQ(context_->listCapacity, kListEntries);
  EXPECT_EQ(entriesOf(list), made);
  EXPECT_EQ(Links(), kListEntries);

  // One link more doubles the array; the host's list moves with it and still
  // says what it said.
  ChainNode* added = ChainExtend(context_, current);
  ASSERT_NE(added, nullptr);
  EXPECT_NE(context_->listArray, made);
  EXPECT_EQ(context_->listCapacity, 2 * kListEntries);
  EXPECT_EQ(entriesOf(list), context_->listArray);
  EXPECT_EQ(HostOrder(list->count), kListEntries);
  for (int i = 0; i < kListEntries; ++i) {
    SCOPED_TRACE(i);
    const uint8_t* bytes = entriesOf(list)[i].bytes;
    const uint16_t length = entriesOf(list)[i].length;
    EXPECT_EQ(bytes, said[static_cast<size_t>(i)].bytes);
    EXPECT_EQ(length, said[static_cast<size_t>(i)].length);
  }
  added->write = added->start + 40;
  FillOutputList(context_, list);
  EXPECT_EQ(HostOrder(list->count), kListEntries + 1);
  const uint16_t lastLength = HostOrder(entriesOf(list)[kListEntries].length);
  EXPECT_EQ(lastLength, 40);

  // Growing again later reuses the room it has: a chain cut back and grown
  // to the same length allocates no new array.
  ResetChain(context_);
  OutputChunk* const grown = context_->listArray;
  current = &context_->bandChain;
  for (int i = 1; i <= kListEntries; ++i) {
    current = ChainExtend(context_, current);
    ASSERT_NE(current, nullptr);
  }
  EXPECT_EQ(context_->listArray, grown);
}

TEST_F(ChainFixture, FailedFlushLeavesChainAndCountersAsTheyWere) {
  SetUpJob(OnePlane());
  PlaneBand& band = context_->planeBands[0];
  band.lineSlot[0][0] = 0x00;
  band.lineSlot[0][1] = 0x11;
  band.lineLength[0] = 2;
  context_->bandHasData[0] = 1;
  context_->bandPos = 1;
  context_->blankBands = 5;
  context_->colourListPending = -1;
  // The skip and the colour list fit; the band data needs a new buffer, which
  // is refused.
  ChainNode* first = FirstWithFree(30);
  uint8_t* before = first->write;
  BlockScope blocks;
  FailAllocation(1, true);
  EXPECT_EQ(FlushBand(context_, first), nullptr);
  EXPECT_EQ(first->write, before);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(context_->blankBands, 5);
  EXPECT_EQ(context_->colourListPending, -1);
  EXPECT_EQ(context_->bandPos, 1);
  EXPECT_EQ(band.lineLength[0], 2);
  EXPECT_EQ(context_->bandHasData[0], 1);
  FailAllocation(0);
  ChainNode* end = FlushBand(context_, first);
  ASSERT_NE(end, nullptr);
  // The body ran on into a second buffer this time.
  EXPECT_NE(end, first);
  const Bytes written = Written(first, kChainBufferSize - 30);
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 20),
            (Bytes{0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x05, 0x1B, 0x28, 0x4C,
                   0x01, 0x00, 0x4B, 0x1B, 0x28, 0x46, 0x12, 0x00, 0x00, 0x11}));
  EXPECT_EQ(context_->bandPos, 0);
  EXPECT_EQ(band.lineLength[0], 0);
}

}  // namespace
}  // namespace inkband::testing
