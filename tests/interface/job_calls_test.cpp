// Job set-up and tear-down through the exported calls: OutputOpen,
// OutputInitTwo, OutputInit and OutputClose, with every allocation failing in
// turn, and the refusals of calls that come out of sequence.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "inkband/output.h"
#include "interface/call_state.h"
#include "job/memory_block.h"
#include "job/output_context.h"
#include "job/record_order.h"
#include "support/instrumented_blocks.h"

namespace inkband {
namespace {

using testing::AllocationCount;
using testing::BadReleases;
using testing::BlockScope;
using testing::FailAllocation;
using testing::LiveBlocks;

constexpr long kOpenBlocks = 7;  // context, work buffer, result, list, chunk, list array, state

// A host's settings record. Bytes that the library does not interpret carry
// a pattern, so that a copy that drops or moves them shows.
struct Settings {
  std::array<uint8_t, OUTPUT_PARAMS_SIZE> bytes{};

  Settings() {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    Set(kParamMediaCode, 0).Set(kParamGreyMode, 0).Set(kParamBandResolution, 600);
    Set(kParamSequenceMode, 0).Set(kParamQualityCode, 0).Set(kParamFourPlaneOverride, 0);
  }
  Settings& Set(int offset, int16_t value) {
    SetParamsField(bytes.data(), offset, value);
    return *this;
  }
  const void* data() const { return bytes.data(); }
};

Settings Media(int16_t media, int16_t quality, int16_t grey = 0) {
  Settings s;
  s.Set(kParamMediaCode, media).Set(kParamQualityCode, quality).Set(kParamGreyMode, grey);
  return s;
}

// Everything a call could change: the context, the call state, the output
// records, the blocks and the allocations made.
struct Snapshot {
  std::vector<uint8_t> context;
  CallState callState{};
  std::vector<uint8_t> result;
  std::vector<uint8_t> list;
  std::vector<uint8_t> chunk;
  long live = 0;
  long allocations = 0;

  static Snapshot Of(const OutputContext* c) {
    Snapshot s;
    const auto* bytes = reinterpret_cast<const uint8_t*>(c);
    s.context.assign(bytes, bytes + sizeof(OutputContext));
    s.callState = *c->callState;
    const auto* r = reinterpret_cast<const uint8_t*>(c->result);
    s.result.assign(r, r + sizeof(OutputResult));
    const auto* l = static_cast<const uint8_t*>(HostOrder(c->result->listBlock));
    s.list.assign(l, l + sizeof(OutputList));
    const auto* k = static_cast<const uint8_t*>(HostOrder(c->result->chunkBlock));
    s.chunk.assign(k, k + sizeof(OutputChunk));
    s.live = LiveBlocks();
    s.allocations = AllocationCount();
    return s;
  }
  bool operator==(const Snapshot& o) const {
    return context == o.context && callState.state == o.callState.state &&
           callState.mode == o.callState.mode && result == o.result && list == o.list &&
           chunk == o.chunk && live == o.live && allocations == o.allocations;
  }
};

class JobTest : public ::testing::Test {
 protected:
  void SetUp() override { baseline_ = LiveBlocks(); }
  void TearDown() override {
    FailAllocation(0);
    EXPECT_EQ(OutputClose(&handle_), 0);
    EXPECT_EQ(handle_, nullptr);
    EXPECT_EQ(LiveBlocks(), baseline_) << "blocks left behind";
    EXPECT_EQ(BadReleases(), 0);
  }

  OutputContext* Open() {
    EXPECT_EQ(OutputOpen(&handle_), OUTPUT_VERSION);
    return handle_;
  }
  int16_t State() const { return handle_->callState->state; }
  int16_t Mode() const { return handle_->callState->mode; }

  BlockScope scope_;
  OutputHandle handle_ = nullptr;
  long baseline_ = 0;
};

TEST_F(JobTest, OpenRefusesANullAddress) {
  EXPECT_EQ(OutputOpen(nullptr), OUTPUT_OPEN_FAILED);
  EXPECT_EQ(AllocationCount(), 0);
}

TEST_F(JobTest, OpenBuildsAZeroedContextWithItsBlocks) {
  OutputContext* c = Open();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(LiveBlocks(), baseline_ + kOpenBlocks);
  EXPECT_EQ(c->callState->state, 1);
  EXPECT_EQ(c->callState->mode, 0);
  ASSERT_NE(c->result, nullptr);
  EXPECT_EQ(c->resultAddr, c->result);
  EXPECT_NE(c->result->listBlock, nullptr);
  EXPECT_NE(c->result->chunkBlock, nullptr);
  EXPECT_EQ(c->result->list, nullptr);
  EXPECT_EQ(c->result->chunk, nullptr);
  EXPECT_NE(c->workBuffer, nullptr);
  EXPECT_NE(c->listArray, nullptr);
  EXPECT_EQ(c->listCapacity, kListEntries);

  // Every other field is still zero: blank out the allocated ones and compare.
  OutputContext copy;
  std::memcpy(&copy, c, sizeof copy);
  copy.workBuffer = nullptr;
  copy.result = nullptr;
  copy.resultAddr = nullptr;
  copy.listArray = nullptr;
  copy.callState = nullptr;
  copy.listCapacity = 0;
  const std::vector<uint8_t> zero(sizeof copy, 0);
  EXPECT_EQ(std::memcmp(&copy, zero.data(), sizeof copy), 0);
}

TEST_F(JobTest, OpenUndoesEveryPartialConstruction) {
  for (long n = 1; n <= kOpenBlocks; ++n) {
    SCOPED_TRACE(n);
    testing::ResetBlockCounts();
    FailAllocation(n);
    OutputContext dummy;
    handle_ = &dummy;  // the variable must end up null
    EXPECT_EQ(OutputOpen(&handle_), OUTPUT_OPEN_FAILED);
    EXPECT_EQ(handle_, nullptr);
    EXPECT_EQ(AllocationCount(), n) << "allocation stops at the first failure";
    EXPECT_EQ(LiveBlocks(), baseline_);
    EXPECT_EQ(BadReleases(), 0);
  }
  testing::ResetBlockCounts();
  FailAllocation(kOpenBlocks + 1);
  EXPECT_EQ(OutputOpen(&handle_), OUTPUT_VERSION) << "open needs exactly its seven blocks";
}

struct SetUpCase {
  const char* name;
  int32_t modelSlot;
  Settings settings;
  uint16_t status;
  int16_t state, mode;
  int16_t bandHeight, planeCount, pixelShift;
  std::array<int16_t, 9> kinds;
};

Settings WithBand(Settings s, int16_t resolution, int16_t sequence) {
  return s.Set(kParamBandResolution, resolution).Set(kParamSequenceMode, sequence);
}
Settings WithOverride(Settings s) { return s.Set(kParamFourPlaneOverride, 1); }

// clang-format off
const SetUpCase kSetUpCases[] = {
    {"six planes", 410, Media(0, 0),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 16, 6, 1, {2, 2, 2, 0, 2, 2, 0, 0, 0}},
    {"four-plane override", 410, WithOverride(Media(0, 0)),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 16, 4, 1, {2, 2, 2, 2, 2, 2, 2, 2, 2}},
    {"override needs media index 0", 411, WithOverride(Media(28, 0)),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 16, 7, 1, {2, 2, 2, 2, 2, 2, 2, 0, 0}},
    {"override needs quality index 0", 410, WithOverride(Media(0, 10)),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 16, 4, 1, {2, 2, 2, 2, 0, 0, 0, 0, 0}},
    {"model class 1", 412, Media(29, 0),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 16, 6, 1, {2, 2, 2, 2, 0, 0, 0, 0, 0}},
    {"five-level planes", 410, Media(29, 15),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 16, 6, 1, {1, 1, 1, 1, 1, 1, 0, 0, 0}},
    {"1-bit colour", 413, Media(7, 15),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 16, 4, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"1-bit grey", 413, Media(7, 15, 1),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 16, 1, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"300 dpi bands", 410, WithBand(Media(0, 0), 300, 0),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 8, 6, 1, {2, 2, 2, 0, 2, 2, 0, 0, 0}},
    {"mode 1", 410, WithBand(Media(0, 0), 600, 1),
     OUTPUT_OK, kStateFeedSetUp, kModeFormFeed, 8, 6, 1, {2, 2, 2, 0, 2, 2, 0, 0, 0}},
    {"mode 1 at 300 dpi", 410, WithBand(Media(0, 0), 300, 1),
     OUTPUT_OK, kStateFeedSetUp, kModeFormFeed, 8, 6, 1, {2, 2, 2, 0, 2, 2, 0, 0, 0}},
    {"sequence mode 2 is mode 0", 410, WithBand(Media(0, 0), 150, 2),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 16, 6, 1, {2, 2, 2, 0, 2, 2, 0, 0, 0}},
    // Only the low half of the model-code slot counts: 0x1019a is 410
    // (class 0, seven planes), 0xffff019c is 412 (class 1, six planes).
    {"high half ignored, 410", 0x1019a, Media(28, 0),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 16, 7, 1, {2, 2, 2, 2, 2, 2, 2, 0, 0}},
    {"high half ignored, 412", static_cast<int32_t>(0xffff019cu), Media(28, 0),
     OUTPUT_OK, kStateSetUp, kModePageFlush, 16, 6, 1, {2, 2, 2, 2, 2, 2, 0, 0, 0}},
    {"model 409", 409, Media(0, 0),
     OUTPUT_REFUSED, kStateOpened, kModePageFlush, 0, 0, 0, {}},
    {"model 414", 414, Media(0, 0),
     OUTPUT_REFUSED, kStateOpened, kModePageFlush, 0, 0, 0, {}},
    {"low half 0", 0x019a0000, Media(0, 0),
     OUTPUT_REFUSED, kStateOpened, kModePageFlush, 0, 0, 0, {}},
    {"low half -410", 0xfe66, Media(0, 0),
     OUTPUT_REFUSED, kStateOpened, kModePageFlush, 0, 0, 0, {}},
    {"mode 1, model 414", 414, WithBand(Media(0, 0), 600, 1),
     OUTPUT_REFUSED, kStateFeedEntered, kModeFormFeed, 0, 0, 0, {}},
    {"empty cell", 413, Media(29, 10),
     OUTPUT_REFUSED, kStateOpened, kModePageFlush, 16, 0, 0, {}},
    {"empty cell, mode 1", 410, WithBand(Media(18, 0), 600, 1),
     OUTPUT_REFUSED, kStateFeedEntered, kModeFormFeed, 8, 0, 0, {}},
};
// clang-format on

TEST_F(JobTest, SetUpCases) {
  for (const SetUpCase& c : kSetUpCases) {
    SCOPED_TRACE(c.name);
    OutputContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    const long opened = LiveBlocks();
    const Settings before = c.settings;

    EXPECT_EQ(OutputInitTwo(&handle_, c.settings.data(), c.modelSlot), c.status);
    EXPECT_EQ(State(), c.state);
    EXPECT_EQ(Mode(), c.mode);
    EXPECT_EQ(ctx->bandHeight, c.bandHeight);
    EXPECT_EQ(ctx->planeCount, c.planeCount);
    EXPECT_EQ(before.bytes, c.settings.bytes) << "the host's record is only read";

    const bool modelAccepted = c.bandHeight != 0;
    if (modelAccepted) {
      // The copy is the host's record with the model code in its first field.
      std::array<uint8_t, OUTPUT_PARAMS_SIZE> expected = c.settings.bytes;
      SetParamsField(expected.data(), kParamModelCode, static_cast<int16_t>(c.modelSlot & 0xffff));
      EXPECT_EQ(std::memcmp(ctx->params, expected.data(), OUTPUT_PARAMS_SIZE), 0);
      EXPECT_EQ(ctx->interfaceVersion, 0x0106);
      EXPECT_NE(ctx->scratch, nullptr);
      // The job's list: one entry, the spare chunk, which stays zero.
      OutputList* list = static_cast<OutputList*>(HostOrder(ctx->result->listBlock));
      EXPECT_EQ(HostOrder(ctx->result->list), list);
      // The record is packed: read its fields by value, not by reference.
      const uint16_t count = HostOrder(list->count);
      const OutputChunk* entries = HostOrder(list->entries);
      EXPECT_EQ(count, 1);
      EXPECT_EQ(entries, HostOrder(ctx->result->chunkBlock));
      const std::vector<uint8_t> zero(sizeof(OutputChunk), 0);
      EXPECT_EQ(std::memcmp(HostOrder(ctx->result->chunkBlock), zero.data(), zero.size()), 0);
    } else {
      EXPECT_EQ(ctx->interfaceVersion, 0);
      EXPECT_EQ(ctx->scratch, nullptr);
      EXPECT_EQ(LiveBlocks(), opened) << "a refused model code allocates nothing";
    }

    if (c.status == OUTPUT_OK) {
      EXPECT_EQ(ctx->pixelShift, c.pixelShift);
      for (int slot = 0; slot < 9; ++slot) {
        EXPECT_EQ(ctx->planeKinds[slot], c.kinds[static_cast<size_t>(slot)]) << "slot " << slot;
      }
      EXPECT_EQ(LiveBlocks(), opened + 2 + c.planeCount);
      EXPECT_NE(ctx->bandChain.block, nullptr);
      EXPECT_EQ(ctx->bandChain.start, ctx->bandChain.block);
      EXPECT_EQ(ctx->bandChain.next, nullptr);
    }
    for (int p = 0; p < OUTPUT_MAX_PLANES; ++p) {
      const PlaneBand& band = ctx->planeBands[p];
      const bool inUse = c.status == OUTPUT_OK && p < c.planeCount;
      EXPECT_EQ(band.block != nullptr, inUse) << "plane " << p;
      if (!inUse) continue;
      EXPECT_EQ(band.start, band.block);
      for (int k = 0; k < kBandPositions; ++k) {
        EXPECT_EQ(band.lineSlot[k], band.start + k * kLineSlotSize);
        EXPECT_EQ(band.lineLength[k], 0);
      }
    }

    EXPECT_EQ(OutputClose(&handle_), 0);
    EXPECT_EQ(handle_, nullptr);
    EXPECT_EQ(LiveBlocks(), baseline_);
  }
}

// Set-up allocates scratch, one band store per plane and the first chain
// buffer. Each allocation fails in turn: the call refuses, the state stays
// where the set-up check put it, and nothing leaks, neither at close nor when
// a mode 0 host tries again.
TEST_F(JobTest, SetUpUndoesEachFailedAllocation) {
  struct Case {
    const char* name;
    Settings settings;
    int planes;
    int16_t failedState, setUpState;
  };
  const Case cases[] = {
      {"six planes", Media(0, 0), 6, 1, 2},
      {"seven planes", Media(28, 0), 7, 1, 2},
      {"four-plane override", WithOverride(Media(0, 0)), 4, 1, 2},
      {"one grey plane", Media(7, 15, 1), 1, 1, 2},
      {"mode 1", WithBand(Media(0, 0), 600, 1), 6, 9, 10},
  };
  for (const Case& c : cases) {
    for (long n = 1; n <= c.planes + 2; ++n) {
      SCOPED_TRACE(::testing::Message() << c.name << ", allocation " << n << " fails");
      OutputContext* ctx = Open();
      ASSERT_NE(ctx, nullptr);
      const long opened = LiveBlocks();
      testing::ResetBlockCounts();
      FailAllocation(n);
      EXPECT_EQ(OutputInitTwo(&handle_, c.settings.data(), 410), OUTPUT_REFUSED);
      EXPECT_EQ(AllocationCount(), n);
      EXPECT_EQ(State(), c.failedState);
      EXPECT_EQ(LiveBlocks(), opened + n - 1);

      FailAllocation(0);
      const uint16_t again = OutputInitTwo(&handle_, c.settings.data(), 410);
      if (c.failedState == 1) {
        EXPECT_EQ(again, OUTPUT_OK);
        EXPECT_EQ(State(), c.setUpState);
        EXPECT_EQ(LiveBlocks(), opened + c.planes + 2) << "the failed attempt's blocks leaked";
      } else {
        EXPECT_EQ(again, OUTPUT_REFUSED) << "after a failure in mode 1 only closing is left";
        EXPECT_EQ(State(), c.failedState);
        EXPECT_EQ(LiveBlocks(), opened + n - 1);
      }
      EXPECT_EQ(OutputClose(&handle_), 0);
      EXPECT_EQ(LiveBlocks(), baseline_);
      EXPECT_EQ(BadReleases(), 0);
    }
  }
}

TEST_F(JobTest, RepeatAfterRefusedModelCode) {
  Open();
  const Settings s = Media(0, 0);
  EXPECT_EQ(OutputInitTwo(&handle_, s.data(), 409), OUTPUT_REFUSED);
  EXPECT_EQ(State(), kStateOpened);
  EXPECT_EQ(OutputInitTwo(&handle_, s.data(), 410), OUTPUT_OK);
  EXPECT_EQ(State(), kStateSetUp);
}

TEST_F(JobTest, RepeatAfterEmptyCell) {
  Open();
  EXPECT_EQ(OutputInitTwo(&handle_, Media(29, 10).data(), 413), OUTPUT_REFUSED);
  EXPECT_EQ(OutputInitTwo(&handle_, Media(29, 0).data(), 413), OUTPUT_OK);
  EXPECT_EQ(handle_->planeCount, 6);
  EXPECT_EQ(LiveBlocks(), baseline_ + kOpenBlocks + 2 + 6);
}

// Calls that the state or their arguments refuse change nothing at all:
// neither the job, nor its blocks, nor the caller's out variables.
TEST_F(JobTest, RefusedCallsChangeNothing) {
  enum class Call {
    kInitTwo,
    kInitTwoModeOne,
    kInitTwoBadModel,
    kInitTwoNullSettings,
    kInit,
    kInitPart,
    kProduce,
    kProduceTwo,
    kComplete,
    kFlush,
    kFormFeed,
  };
  using C = Call;
  struct Case {
    const char* name;
    std::vector<Call> before;  // each accepted, except a bad model code
    Call call;
  };
  const std::vector<Call> modeZero = {C::kInitTwo};
  const std::vector<Call> pageOpen = {C::kInitTwo, C::kInitPart};
  const std::vector<Call> produced = {C::kInitTwo, C::kInitPart, C::kProduce};
  const std::vector<Call> pageEnded = {C::kInitTwo, C::kInitPart, C::kFlush};
  const std::vector<Call> modeOne = {C::kInitTwoModeOne};
  const std::vector<Call> pageOpenOne = {C::kInitTwoModeOne, C::kInitPart};
  const std::vector<Call> fedOne = {C::kInitTwoModeOne, C::kInitPart, C::kFormFeed};
  const std::vector<Call> flushedOne = {C::kInitTwoModeOne, C::kFlush};
  const std::vector<Call> endedOne = {C::kInitTwoModeOne, C::kFlush, C::kComplete};
  const std::vector<Call> failedOne = {C::kInitTwoBadModel};
  const Case cases[] = {
      {"set-up without settings", {}, C::kInitTwoNullSettings},
      {"old set-up entry", {}, C::kInit},
      {"page start before set-up", {}, C::kInitPart},
      {"producing before set-up", {}, C::kProduce},
      {"a line before set-up", {}, C::kProduceTwo},
      {"acknowledge before set-up", {}, C::kComplete},
      {"flush before set-up", {}, C::kFlush},
      {"form feed before set-up", {}, C::kFormFeed},
      {"second set-up", modeZero, C::kInitTwo},
      {"second set-up without settings", modeZero, C::kInitTwoNullSettings},
      {"old set-up entry after set-up", modeZero, C::kInit},
      {"producing with no page open", modeZero, C::kProduce},
      {"flush with no page open", modeZero, C::kFlush},
      {"form feed in mode 0", modeZero, C::kFormFeed},
      {"acknowledge with nothing sent", modeZero, C::kComplete},
      {"second page start", pageOpen, C::kInitPart},
      {"set-up with a page open", pageOpen, C::kInitTwo},
      {"form feed with a page open in mode 0", pageOpen, C::kFormFeed},
      {"acknowledge with nothing produced", pageOpen, C::kComplete},
      {"second producing call", produced, C::kProduce},
      {"a line before the acknowledgement", produced, C::kProduceTwo},
      {"flush before the acknowledgement", produced, C::kFlush},
      {"producing after the page ended", pageEnded, C::kProduce},
      {"page start before the acknowledgement", pageEnded, C::kInitPart},
      {"second set-up in mode 1", modeOne, C::kInitTwo},
      {"form feed with no page open", modeOne, C::kFormFeed},
      {"acknowledge in mode 1", modeOne, C::kComplete},
      {"flush with a page open in mode 1", pageOpenOne, C::kFlush},
      {"producing after the form feed", fedOne, C::kProduce},
      {"page start after the job's flush", flushedOne, C::kInitPart},
      {"page start after the job ended", endedOne, C::kInitPart},
      {"producing after the job ended", endedOne, C::kProduce},
      {"flush after the job ended", endedOne, C::kFlush},
      {"acknowledge after the job ended", endedOne, C::kComplete},
      {"set-up after a failed mode 1 set-up", failedOne, C::kInitTwo},
      {"page start after a failed set-up", failedOne, C::kInitPart},
  };
  const Settings zero = Media(0, 0);
  const Settings one = WithBand(Media(0, 0), 600, 1);
  const LineInput blankLine{};
  OutputList sentinelList{};
  OutputResult sentinelResult{};
  OutputList* listOut = nullptr;
  OutputResult* resultOut = nullptr;
  auto make = [&](Call call) -> uint16_t {
    switch (call) {
      case C::kInitTwo:
        return OutputInitTwo(&handle_, zero.data(), 410);
      case C::kInitTwoModeOne:
        return OutputInitTwo(&handle_, one.data(), 410);
      case C::kInitTwoBadModel:
        return OutputInitTwo(&handle_, one.data(), 414);
      case C::kInitTwoNullSettings:
        return OutputInitTwo(&handle_, nullptr, 410);
      case C::kInit:
        return OutputInit(reinterpret_cast<uintptr_t>(&handle_),
                          reinterpret_cast<uintptr_t>(zero.data()));
      case C::kInitPart:
        return OutputInitPart(&handle_, zero.data());
      case C::kProduce:
        return OutputProduce(&handle_, 0, 0);
      case C::kProduceTwo:
        return OutputProduceTwo(&handle_, &blankLine, &listOut);
      case C::kComplete:
        return OutputComplete(&handle_, 0);
      case C::kFlush:
        return OutputFlush(&handle_, &listOut);
      case C::kFormFeed:
        return OutputFormFeed(&handle_, &resultOut, 0);
    }
    return 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Open(), nullptr);
    for (Call step : c.before) {
      EXPECT_EQ(make(step), step == C::kInitTwoBadModel ? OUTPUT_REFUSED : OUTPUT_OK);
    }
    const OutputHandle held = handle_;
    const Snapshot snapshot = Snapshot::Of(handle_);
    listOut = &sentinelList;
    resultOut = &sentinelResult;
    // Only OutputProduce passes the call-sequence code through.
    EXPECT_EQ(make(c.call), c.call == C::kProduce ? OUTPUT_SEQUENCE_REFUSED : OUTPUT_REFUSED);
    EXPECT_EQ(handle_, held);
    EXPECT_TRUE(Snapshot::Of(handle_) == snapshot) << "a refused call changed the job";
    EXPECT_EQ(listOut, &sentinelList);
    EXPECT_EQ(resultOut, &sentinelResult);
    EXPECT_EQ(OutputClose(&handle_), 0);
    EXPECT_EQ(LiveBlocks(), baseline_);
  }
}

TEST_F(JobTest, CallsWithoutAContext) {
  const Settings s = Media(0, 0);
  OutputList* listOut = nullptr;
  OutputResult* resultOut = nullptr;
  handle_ = nullptr;
  EXPECT_EQ(OutputInitTwo(&handle_, s.data(), 410), OUTPUT_REFUSED);
  EXPECT_EQ(OutputInitTwo(nullptr, s.data(), 410), OUTPUT_REFUSED);
  EXPECT_EQ(OutputInitPart(&handle_, s.data()), OUTPUT_REFUSED);
  EXPECT_EQ(OutputComplete(&handle_, 0), OUTPUT_REFUSED);
  EXPECT_EQ(OutputFlush(&handle_, &listOut), OUTPUT_REFUSED);
  EXPECT_EQ(OutputFormFeed(&handle_, &resultOut, 0), OUTPUT_REFUSED);
  EXPECT_EQ(OutputClose(&handle_), 0);
  EXPECT_EQ(OutputClose(nullptr), 0);
  EXPECT_EQ(listOut, nullptr);
  EXPECT_EQ(resultOut, nullptr);
  EXPECT_EQ(AllocationCount(), 0);
}

TEST_F(JobTest, InitRefusesWhateverItsArguments) {
  const uintptr_t args[] = {0, 1, 410, UINTPTR_MAX};
  for (uintptr_t a : args) {
    for (uintptr_t b : args) EXPECT_EQ(OutputInit(a, b), OUTPUT_REFUSED);
  }
}

// Chain links that a producing call attached and no acknowledgement released
// (the host closing in between) go with the context.
TEST_F(JobTest, CloseReleasesAttachedChainLinks) {
  OutputContext* ctx = Open();
  ASSERT_EQ(OutputInitTwo(&handle_, Media(0, 0).data(), 410), OUTPUT_OK);
  ChainNode* tail = &ctx->bandChain;
  for (int link = 0; link < 3; ++link) {
    ChainNode* node = BlockAllocRecord<ChainNode>();
    ASSERT_NE(node, nullptr);
    // The last link has no buffer, as a failed attempt to extend leaves it.
    if (link < 2) node->block = static_cast<uint8_t*>(BlockAlloc(kChainBufferSize));
    node->start = node->write = node->block;
    tail->nextBlock = tail->next = node;
    tail = node;
  }
  EXPECT_EQ(LiveBlocks(), baseline_ + kOpenBlocks + 8 + 5);
  EXPECT_EQ(OutputClose(&handle_), 0);
  EXPECT_EQ(LiveBlocks(), baseline_);
}

TEST_F(JobTest, CloseTwiceIsHarmless) {
  Open();
  EXPECT_EQ(OutputClose(&handle_), 0);
  EXPECT_EQ(handle_, nullptr);
  EXPECT_EQ(OutputClose(&handle_), 0);
  EXPECT_EQ(LiveBlocks(), baseline_);
}

}  // namespace
}  // namespace inkband
