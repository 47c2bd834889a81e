// The call-sequence machine against the transition tables of both modes, for
// every state and event, and its create / set-up / free operations.
#include "interface/call_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "job/memory_block.h"
#include "support/instrumented_blocks.h"

namespace inkband {
namespace {

using testing::BlockScope;
using testing::FailAllocation;
using testing::LiveBlocks;

struct Move {
  CallStateId from;
  CallStateId to;
};

struct EventRule {
  std::vector<Move> moves;
  uint16_t refusal;
};

using ModeTable = std::array<EventRule, kEventCount>;

// Written from the printers' call-sequence tables, one entry per event.
const ModeTable kModeZero = {{
    {{{kStateIdle, kStateOpened}}, OUTPUT_SEQUENCE_REFUSED},        // kEventBegin
    {{{kStateOpened, kStateSetUp}}, OUTPUT_SEQUENCE_REFUSED},       // kEventSetUp
    {{}, OUTPUT_SEQUENCE_REFUSED},                                  // kEventReserved
    {{{kStateSetUp, kStatePageOpen}}, OUTPUT_SEQUENCE_REFUSED},     // kEventPageStart
    {{{kStatePageOpen, kStateLineSent}}, OUTPUT_SEQUENCE_REFUSED},  // kEventProduce
    {{{kStateLineSent, kStatePageOpen},
      {kStateFlushPartSent, kStateFlushPartDone},
      {kStatePageEnded, kStateSetUp}},
     OUTPUT_SEQUENCE_REFUSED},  // kEventComplete
    {{{kStatePageOpen, kStatePageEnded}, {kStateFlushPartDone, kStatePageEnded}},
     OUTPUT_SEQUENCE_REFUSED},  // kEventFlush
    {{{kStatePageOpen, kStateFlushPartSent}, {kStateFlushPartDone, kStateFlushPartSent}},
     OUTPUT_SEQUENCE_REFUSED},                               // kEventFlushPart
    {{}, kStepRefused},                                      // kEventFormFeed
    {{}, kStepRefused},                                      // kEventFormFeedPart
    {{{kStateSetUp, kStateIdle}}, OUTPUT_SEQUENCE_REFUSED},  // kEventEnd
}};

const ModeTable kModeOne = {{
    {{{kStateFeedIdle, kStateFeedEntered}}, OUTPUT_SEQUENCE_REFUSED},       // kEventBegin
    {{{kStateFeedEntered, kStateFeedSetUp}}, OUTPUT_SEQUENCE_REFUSED},      // kEventSetUp
    {{}, OUTPUT_SEQUENCE_REFUSED},                                          // kEventReserved
    {{{kStateFeedSetUp, kStateFeedPageOpen}}, OUTPUT_SEQUENCE_REFUSED},     // kEventPageStart
    {{{kStateFeedPageOpen, kStateFeedLineSent}}, OUTPUT_SEQUENCE_REFUSED},  // kEventProduce
    {{{kStateFeedLineSent, kStateFeedPageOpen},
      {kStateFeedPartSent, kStateFeedPartDone},
      {kStatePageFed, kStateFeedSetUp},
      {kStateFinalPartSent, kStateFinalPartDone},
      {kStateJobFlushed, kStateJobEnded}},
     OUTPUT_SEQUENCE_REFUSED},  // kEventComplete
    {{{kStateFeedSetUp, kStateJobFlushed}, {kStateFinalPartDone, kStateJobFlushed}},
     OUTPUT_SEQUENCE_REFUSED},  // kEventFlush
    {{{kStateFeedSetUp, kStateFinalPartSent}, {kStateFinalPartDone, kStateFinalPartSent}},
     OUTPUT_SEQUENCE_REFUSED},  // kEventFlushPart
    {{{kStateFeedPageOpen, kStatePageFed}, {kStateFeedPartDone, kStatePageFed}},
     OUTPUT_SEQUENCE_REFUSED},  // kEventFormFeed
    {{{kStateFeedPageOpen, kStateFeedPartSent}, {kStateFeedPartDone, kStateFeedPartSent}},
     OUTPUT_SEQUENCE_REFUSED},  // kEventFormFeedPart
    {{{kStateFeedEntered, kStateFeedIdle}, {kStateJobEnded, kStateFeedIdle}},
     OUTPUT_SEQUENCE_REFUSED},  // kEventEnd
}};

// States worth trying: every state of both tables, the end-row marker -1,
// and values no table knows.
std::vector<int16_t> StatesToTry() {
  std::vector<int16_t> states = {INT16_MIN, -2, -1, 20, 21, 100, INT16_MAX};
  for (int16_t s = 0; s < 20; ++s) states.push_back(s);
  return states;
}

const Move* FindMove(const EventRule& rule, int16_t state) {
  for (const Move& m : rule.moves) {
    if (m.from == state) return &m;
  }
  return nullptr;
}

class CallStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    baseline_ = LiveBlocks();
    ASSERT_EQ(CallStateCreate(&callState_), 0);
  }
  void TearDown() override {
    CallStateFree(&callState_);
    EXPECT_EQ(LiveBlocks(), baseline_);
  }

  // mode 0 selects the first table; any other value the second.
  void CheckAgainst(const ModeTable& table, int16_t mode) {
    for (int16_t state : StatesToTry()) {
      for (int16_t event = 0; event < kEventCount; ++event) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << mode << " state " << state << " event " << event);
        const EventRule& rule = table[static_cast<size_t>(event)];
        const Move* move = FindMove(rule, state);
        callState_->mode = mode;
        callState_->state = state;
        EXPECT_EQ(CallStateCheck(&callState_, event), move ? 0 : rule.refusal);
        EXPECT_EQ(callState_->state, state) << "a check never moves";
        EXPECT_EQ(CallStateCommit(&callState_, event), move ? 0 : kStepRefused);
        EXPECT_EQ(callState_->state, move ? static_cast<int16_t>(move->to) : state);
        EXPECT_EQ(callState_->mode, mode);
      }
    }
  }

  CallState* callState_ = nullptr;
  long baseline_ = 0;
  BlockScope scope_;
};

TEST_F(CallStateTest, ModeZeroFollowsItsTable) { CheckAgainst(kModeZero, kModePageFlush); }

TEST_F(CallStateTest, ModeOneFollowsItsTable) {
  CheckAgainst(kModeOne, kModeFormFeed);
  CheckAgainst(kModeOne, 2);
  CheckAgainst(kModeOne, -1);
}

TEST_F(CallStateTest, EventsOutsideTheRangeAreRefused) {
  for (int16_t mode : {kModePageFlush, kModeFormFeed}) {
    const int16_t open = mode == kModePageFlush ? kStatePageOpen : kStateFeedPageOpen;
    for (int event : {-1, 11, 12, INT16_MIN, INT16_MAX}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " event " << event);
      callState_->mode = mode;
      callState_->state = open;
      EXPECT_EQ(CallStateCheck(&callState_, static_cast<int16_t>(event)), kStepRefused);
      EXPECT_EQ(CallStateCommit(&callState_, static_cast<int16_t>(event)), kStepRefused);
      EXPECT_EQ(callState_->state, open);
      EXPECT_EQ(callState_->mode, mode);
    }
  }
}

TEST_F(CallStateTest, CreateStartsOpenedInModeZero) {
  EXPECT_EQ(callState_->state, kStateOpened);
  EXPECT_EQ(callState_->mode, kModePageFlush);
  EXPECT_EQ(LiveBlocks(), baseline_ + 1);
}

TEST(CallStateLifetime, FailedCreateLeavesThePointerAlone) {
  BlockScope scope;
  const long before = LiveBlocks();
  CallState sentinel{};
  CallState* holder = &sentinel;
  FailAllocation(1);
  EXPECT_EQ(CallStateCreate(&holder), kStepRefused);
  EXPECT_EQ(holder, &sentinel);
  EXPECT_EQ(LiveBlocks(), before);
  EXPECT_EQ(CallStateCreate(nullptr), kStepRefused);
}

TEST(CallStateLifetime, FreeReleasesOnceAndNullsThePointer) {
  BlockScope scope;
  const long before = LiveBlocks();
  CallState* holder = nullptr;
  ASSERT_EQ(CallStateCreate(&holder), 0);
  EXPECT_EQ(CallStateFree(&holder), 0);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(CallStateFree(&holder), 0);
  EXPECT_EQ(CallStateFree(nullptr), 0);
  EXPECT_EQ(LiveBlocks(), before);
  EXPECT_EQ(testing::BadReleases(), 0);
}

TEST(CallStateLifetime, MissingRecordRefusesEverything) {
  CallState* none = nullptr;
  uint8_t params[OUTPUT_PARAMS_SIZE] = {};
  for (CallState** holder : {&none, static_cast<CallState**>(nullptr)}) {
    EXPECT_EQ(CallStateSetUpCheck(holder, params), kStepRefused);
    EXPECT_EQ(CallStateCheck(holder, kEventSetUp), kStepRefused);
    EXPECT_EQ(CallStateCommit(holder, kEventSetUp), kStepRefused);
  }
}

TEST_F(CallStateTest, SetUpCheckEntersModeOneOnlyWhenOpened) {
  struct Case {
    const char* name;
    int16_t state, mode;
    uint8_t byte26, byte27;  // sequenceMode, little-endian
    uint16_t status;
    int16_t stateAfter, modeAfter;
  };
  const Case cases[] = {
      {"sequence mode 1", kStateOpened, 0, 1, 0, 0, kStateFeedEntered, 1},
      {"sequence mode 0", kStateOpened, 0, 0, 0, 0, kStateOpened, 0},
      {"sequence mode 2", kStateOpened, 0, 2, 0, 0, kStateOpened, 0},
      {"sequence mode 256", kStateOpened, 0, 0, 1, 0, kStateOpened, 0},
      {"sequence mode -1", kStateOpened, 0, 0xff, 0xff, 0, kStateOpened, 0},
      {"job already set up", kStateSetUp, 0, 1, 0, kStepRefused, kStateSetUp, 0},
      {"mode 1 entered before", kStateFeedEntered, 1, 1, 0, kStepRefused, kStateFeedEntered, 1},
      {"idle", kStateIdle, 0, 1, 0, kStepRefused, kStateIdle, 0},
      {"mode 1 job ended", kStateJobEnded, 1, 0, 0, kStepRefused, kStateJobEnded, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t params[OUTPUT_PARAMS_SIZE] = {};
    params[25] = 1;  // neighbours of the field must not matter
    params[28] = 1;
    params[26] = c.byte26;
    params[27] = c.byte27;
    callState_->state = c.state;
    callState_->mode = c.mode;
    EXPECT_EQ(CallStateSetUpCheck(&callState_, params), c.status);
    EXPECT_EQ(callState_->state, c.stateAfter);
    EXPECT_EQ(callState_->mode, c.modeAfter);
  }
  callState_->state = kStateOpened;
  callState_->mode = kModePageFlush;
  EXPECT_EQ(CallStateSetUpCheck(&callState_, nullptr), kStepRefused);
  EXPECT_EQ(callState_->state, kStateOpened);
}

// The two whole jobs the exported calls drive, event by event.
TEST_F(CallStateTest, WholeJobsRunThrough) {
  struct Step {
    int16_t event;
    int16_t stateAfter;
  };
  const std::vector<Step> modeZeroJob = {
      {kEventSetUp, kStateSetUp},        {kEventPageStart, kStatePageOpen},
      {kEventProduce, kStateLineSent},   {kEventComplete, kStatePageOpen},
      {kEventProduce, kStateLineSent},   {kEventComplete, kStatePageOpen},
      {kEventFlush, kStatePageEnded},    {kEventComplete, kStateSetUp},
      {kEventPageStart, kStatePageOpen}, {kEventFlush, kStatePageEnded},
      {kEventComplete, kStateSetUp}};
  const std::vector<Step> modeOneJob = {
      {kEventSetUp, kStateFeedSetUp},        {kEventPageStart, kStateFeedPageOpen},
      {kEventProduce, kStateFeedLineSent},   {kEventComplete, kStateFeedPageOpen},
      {kEventFormFeed, kStatePageFed},       {kEventComplete, kStateFeedSetUp},
      {kEventPageStart, kStateFeedPageOpen}, {kEventFormFeed, kStatePageFed},
      {kEventComplete, kStateFeedSetUp},     {kEventFlush, kStateJobFlushed},
      {kEventComplete, kStateJobEnded}};
  uint8_t params[OUTPUT_PARAMS_SIZE] = {};
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode);
    callState_->state = kStateOpened;
    callState_->mode = kModePageFlush;
    params[26] = static_cast<uint8_t>(mode);
    ASSERT_EQ(CallStateSetUpCheck(&callState_, params), 0);
    for (const Step& step : mode == 0 ? modeZeroJob : modeOneJob) {
      ASSERT_EQ(CallStateCheck(&callState_, step.event), 0) << "event " << step.event;
      ASSERT_EQ(CallStateCommit(&callState_, step.event), 0) << "event " << step.event;
      ASSERT_EQ(callState_->state, step.stateAfter) << "event " << step.event;
    }
  }
  // A mode 1 job that has ended accepts no event that a call issues.
  for (int16_t event :
       {kEventSetUp, kEventPageStart, kEventProduce, kEventComplete, kEventFlush, kEventFormFeed}) {
    EXPECT_NE(CallStateCheck(&callState_, event), 0) << "event " << event;
  }
}

}  // namespace
}  // namespace inkband
