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
  int16_t from;
  int16_t to;
};

struct EventRule {
  std::vector<Move> moves;
  uint16_t refusal;
};

using ModeTable = std::array<EventRule, 11>;

// Written from the printers' call-sequence tables, one entry per event 0-10.
const ModeTable kModeZero = {{
    {{{0, 1}}, 0xff00},
    {{{1, 2}}, 0xff00},
    {{}, 0xff00},
    {{{2, 3}}, 0xff00},
    {{{3, 4}}, 0xff00},
    {{{4, 3}, {5, 6}, {7, 2}}, 0xff00},
    {{{3, 7}, {6, 7}}, 0xff00},
    {{{3, 5}, {6, 5}}, 0xff00},
    {{}, 0xffff},
    {{}, 0xffff},
    {{{2, 0}}, 0xff00},
}};

const ModeTable kModeOne = {{
    {{{8, 9}}, 0xff00},
    {{{9, 10}}, 0xff00},
    {{}, 0xff00},
    {{{10, 11}}, 0xff00},
    {{{11, 12}}, 0xff00},
    {{{12, 11}, {13, 14}, {15, 10}, {17, 18}, {16, 19}}, 0xff00},
    {{{10, 16}, {18, 16}}, 0xff00},
    {{{10, 17}, {18, 17}}, 0xff00},
    {{{11, 15}, {14, 15}}, 0xff00},
    {{{11, 13}, {14, 13}}, 0xff00},
    {{{9, 8}, {19, 8}}, 0xff00},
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
      for (int16_t event = 0; event < 11; ++event) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << mode << " state " << state << " event " << event);
        const Move* move = FindMove(table[event], state);
        callState_->mode = mode;
        callState_->state = state;
        EXPECT_EQ(CallStateCheck(&callState_, event), move ? 0 : table[event].refusal);
        EXPECT_EQ(callState_->state, state) << "a check never moves";
        EXPECT_EQ(CallStateCommit(&callState_, event), move ? 0 : 0xffff);
        EXPECT_EQ(callState_->state, move ? move->to : state);
        EXPECT_EQ(callState_->mode, mode);
      }
    }
  }

  CallState* callState_ = nullptr;
  long baseline_ = 0;
  BlockScope scope_;
};

TEST_F(CallStateTest, ModeZeroFollowsItsTable) { CheckAgainst(kModeZero, 0); }

TEST_F(CallStateTest, ModeOneFollowsItsTable) {
  CheckAgainst(kModeOne, 1);
  CheckAgainst(kModeOne, 2);
  CheckAgainst(kModeOne, -1);
}

TEST_F(CallStateTest, EventsOutsideTheRangeAreRefused) {
  for (int16_t mode : {0, 1}) {
    for (int event : {-1, 11, 12, INT16_MIN, INT16_MAX}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " event " << event);
      callState_->mode = mode;
      callState_->state = mode == 0 ? 3 : 11;
      EXPECT_EQ(CallStateCheck(&callState_, static_cast<int16_t>(event)), 0xffff);
      EXPECT_EQ(CallStateCommit(&callState_, static_cast<int16_t>(event)), 0xffff);
      EXPECT_EQ(callState_->state, mode == 0 ? 3 : 11);
      EXPECT_EQ(callState_->mode, mode);
    }
  }
}

TEST_F(CallStateTest, CreateStartsInStateOneModeZero) {
  EXPECT_EQ(callState_->state, 1);
  EXPECT_EQ(callState_->mode, 0);
  EXPECT_EQ(LiveBlocks(), baseline_ + 1);
}

TEST(CallStateLifetime, FailedCreateLeavesThePointerAlone) {
  BlockScope scope;
  const long before = LiveBlocks();
  CallState sentinel{};
  CallState* holder = &sentinel;
  FailAllocation(1);
  EXPECT_EQ(CallStateCreate(&holder), 0xffff);
  EXPECT_EQ(holder, &sentinel);
  EXPECT_EQ(LiveBlocks(), before);
  EXPECT_EQ(CallStateCreate(nullptr), 0xffff);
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
    EXPECT_EQ(CallStateSetUpCheck(holder, params), 0xffff);
    EXPECT_EQ(CallStateCheck(holder, 1), 0xffff);
    EXPECT_EQ(CallStateCommit(holder, 1), 0xffff);
  }
}

TEST_F(CallStateTest, SetUpCheckEntersModeOneOnlyFromStateOne) {
  struct Case {
    const char* name;
    int16_t state, mode;
    uint8_t byte26, byte27;  // sequenceMode, little-endian
    uint16_t status;
    int16_t stateAfter, modeAfter;
  };
  const Case cases[] = {
      {"sequence mode 1", 1, 0, 1, 0, 0, 9, 1},
      {"sequence mode 0", 1, 0, 0, 0, 0, 1, 0},
      {"sequence mode 2", 1, 0, 2, 0, 0, 1, 0},
      {"sequence mode 256", 1, 0, 0, 1, 0, 1, 0},
      {"sequence mode -1", 1, 0, 0xff, 0xff, 0, 1, 0},
      {"job already set up", 2, 0, 1, 0, 0xffff, 2, 0},
      {"mode 1 entered before", 9, 1, 1, 0, 0xffff, 9, 1},
      {"state 0", 0, 0, 1, 0, 0xffff, 0, 0},
      {"mode 1 job ended", 19, 1, 0, 0, 0xffff, 19, 1},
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
  callState_->state = 1;
  callState_->mode = 0;
  EXPECT_EQ(CallStateSetUpCheck(&callState_, nullptr), 0xffff);
  EXPECT_EQ(callState_->state, 1);
}

// The two whole jobs the exported calls drive, event by event.
TEST_F(CallStateTest, WholeJobsRunThrough) {
  struct Step {
    int16_t event;
    int16_t stateAfter;
  };
  const std::vector<Step> modeZeroJob = {{1, 2}, {3, 3}, {4, 4}, {5, 3}, {4, 4}, {5, 3},
                                         {6, 7}, {5, 2}, {3, 3}, {6, 7}, {5, 2}};
  const std::vector<Step> modeOneJob = {{1, 10}, {3, 11}, {4, 12}, {5, 11}, {8, 15}, {5, 10},
                                        {3, 11}, {8, 15}, {5, 10}, {6, 16}, {5, 19}};
  uint8_t params[OUTPUT_PARAMS_SIZE] = {};
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode);
    callState_->state = 1;
    callState_->mode = 0;
    params[26] = static_cast<uint8_t>(mode);
    ASSERT_EQ(CallStateSetUpCheck(&callState_, params), 0);
    for (const Step& step : mode == 0 ? modeZeroJob : modeOneJob) {
      ASSERT_EQ(CallStateCheck(&callState_, step.event), 0) << "event " << step.event;
      ASSERT_EQ(CallStateCommit(&callState_, step.event), 0) << "event " << step.event;
      ASSERT_EQ(callState_->state, step.stateAfter) << "event " << step.event;
    }
  }
  // A mode 1 job that has ended accepts no event that a call issues.
  for (int16_t event : {1, 3, 4, 5, 6, 8}) {
    EXPECT_NE(CallStateCheck(&callState_, event), 0) << "event " << event;
  }
}

}  // namespace
}  // namespace inkband
