#include "interface/call_state.h"

#include <cstddef>

#include "job/memory_block.h"
#include "job/settings_record.h"

namespace inkband {
namespace {

// One row of a transition table. A transition row moves from `from` to `to`
// and answers 0; an end row (from and to both -1) closes an event's run and
// carries the event's refusal code.
struct TransitionRow {
  int16_t from;
  int16_t to;
  uint16_t result;
  int16_t reserved;  // always 0
};

// Stored form of one mode's table:
//
//   firstRow[0..10]   row number of the first row of each event's run
//   rows[0..N-1]      the runs, each ended by an end row; two events may
//                     point at the same end row
template <size_t N>
struct TransitionTable {
  uint16_t firstRow[kEventCount];
  TransitionRow rows[N];
};

inline constexpr int16_t kNoState = -1;

constexpr TransitionRow Move(CallStateId from, CallStateId to) { return {from, to, 0, 0}; }
constexpr TransitionRow End(uint16_t result) { return {kNoState, kNoState, result, 0}; }
// The end row of an event that exists in the mode but not in this state.
constexpr TransitionRow EndSequence() { return End(OUTPUT_SEQUENCE_REFUSED); }

// Mode 0: a page ends with OutputFlush. OutputFormFeed and kEventFormFeedPart
// share the table's last row, whose code kStepRefused tells the caller that
// the event does not exist in this mode at all.
// clang-format off
inline constexpr TransitionTable<22> kModeZero = {
    {0, 2, 4, 5, 7, 9, 13, 16, 21, 21, 19},
    {
        Move(kStateIdle, kStateOpened), EndSequence(),                      // kEventBegin
        Move(kStateOpened, kStateSetUp), EndSequence(),                     // kEventSetUp
        EndSequence(),                                                      // kEventReserved
        Move(kStateSetUp, kStatePageOpen), EndSequence(),                   // kEventPageStart
        Move(kStatePageOpen, kStateLineSent), EndSequence(),                // kEventProduce
        Move(kStateLineSent, kStatePageOpen),                               // kEventComplete
            Move(kStateFlushPartSent, kStateFlushPartDone),
            Move(kStatePageEnded, kStateSetUp), EndSequence(),
        Move(kStatePageOpen, kStatePageEnded),                              // kEventFlush
            Move(kStateFlushPartDone, kStatePageEnded), EndSequence(),
        Move(kStatePageOpen, kStateFlushPartSent),                          // kEventFlushPart
            Move(kStateFlushPartDone, kStateFlushPartSent), EndSequence(),
        Move(kStateSetUp, kStateIdle), EndSequence(),                       // kEventEnd
        End(kStepRefused),                          // kEventFormFeed, kEventFormFeedPart
    }};
// clang-format on

// Mode 1: a page ends with OutputFormFeed and OutputFlush ends the job.
// clang-format off
inline constexpr TransitionTable<30> kModeOne = {
    {0, 2, 4, 5, 7, 9, 15, 18, 21, 24, 27},
    {
        Move(kStateFeedIdle, kStateFeedEntered), EndSequence(),             // kEventBegin
        Move(kStateFeedEntered, kStateFeedSetUp), EndSequence(),            // kEventSetUp
        EndSequence(),                                                      // kEventReserved
        Move(kStateFeedSetUp, kStateFeedPageOpen), EndSequence(),           // kEventPageStart
        Move(kStateFeedPageOpen, kStateFeedLineSent), EndSequence(),        // kEventProduce
        Move(kStateFeedLineSent, kStateFeedPageOpen),                       // kEventComplete
            Move(kStateFeedPartSent, kStateFeedPartDone),
            Move(kStatePageFed, kStateFeedSetUp),
            Move(kStateFinalPartSent, kStateFinalPartDone),
            Move(kStateJobFlushed, kStateJobEnded), EndSequence(),
        Move(kStateFeedSetUp, kStateJobFlushed),                            // kEventFlush
            Move(kStateFinalPartDone, kStateJobFlushed), EndSequence(),
        Move(kStateFeedSetUp, kStateFinalPartSent),                         // kEventFlushPart
            Move(kStateFinalPartDone, kStateFinalPartSent), EndSequence(),
        Move(kStateFeedPageOpen, kStatePageFed),                            // kEventFormFeed
            Move(kStateFeedPartDone, kStatePageFed), EndSequence(),
        Move(kStateFeedPageOpen, kStateFeedPartSent),                       // kEventFormFeedPart
            Move(kStateFeedPartDone, kStateFeedPartSent), EndSequence(),
        Move(kStateFeedEntered, kStateFeedIdle),                            // kEventEnd
            Move(kStateJobEnded, kStateFeedIdle), EndSequence(),
    }};
// clang-format on

constexpr bool IsEndRow(const TransitionRow& row) {
  return row.from == kNoState && row.to == kNoState;
}

// The row search below stops only at a matching row or an end row, so every
// run must reach an end row inside the table, and transition rows must answer
// 0 and never use the end marker as a state.
template <size_t N>
constexpr bool WellFormed(const TransitionTable<N>& table) {
  if (!IsEndRow(table.rows[N - 1])) return false;
  for (int event = 0; event < kEventCount; ++event) {
    if (table.firstRow[event] >= N) return false;
  }
  for (const TransitionRow& row : table.rows) {
    if (row.reserved != 0) return false;
    if (!IsEndRow(row) && (row.result != 0 || row.from < 0 || row.to < 0)) return false;
    if (IsEndRow(row) && !IsRefusal(row.result)) return false;
  }
  return true;
}
static_assert(WellFormed(kModeZero) && WellFormed(kModeOne));

template <size_t N>
const TransitionRow& FindRow(const TransitionTable<N>& table, int16_t state, int16_t event) {
  const TransitionRow* row = &table.rows[table.firstRow[event]];
  while (!IsEndRow(*row) && row->from != state) ++row;
  return *row;
}

const TransitionRow* RowFor(const CallState* callState, int16_t event) {
  if (event < 0 || event >= kEventCount) return nullptr;
  if (callState->mode == kModePageFlush) return &FindRow(kModeZero, callState->state, event);
  return &FindRow(kModeOne, callState->state, event);
}

bool Present(CallState** holder) { return holder != nullptr && *holder != nullptr; }

}  // namespace

uint16_t CallStateCreate(CallState** holder) noexcept {
  if (holder == nullptr) return kStepRefused;
  CallState* created = BlockAllocRecord<CallState>();
  if (created == nullptr) return kStepRefused;
  created->state = kStateOpened;
  created->mode = kModePageFlush;
  *holder = created;
  return 0;
}

uint16_t CallStateSetUpCheck(CallState** holder, const uint8_t* params) noexcept {
  if (!Present(holder) || params == nullptr) return kStepRefused;
  CallState* callState = BlockLock(*holder);
  uint16_t status = kStepRefused;
  if (callState->state == kStateOpened) {
    if (ParamsField(params, kParamSequenceMode) == 1) {
      callState->mode = kModeFormFeed;
      callState->state = kStateFeedEntered;
    }
    status = 0;
  }
  BlockUnlock(callState);
  return status;
}

uint16_t CallStateCheck(CallState** holder, int16_t event) noexcept {
  if (!Present(holder)) return kStepRefused;
  const TransitionRow* row = RowFor(BlockLock(*holder), event);
  BlockUnlock(*holder);
  if (row == nullptr) return kStepRefused;
  return row->result;
}

uint16_t CallStateCommit(CallState** holder, int16_t event) noexcept {
  if (!Present(holder)) return kStepRefused;
  CallState* callState = BlockLock(*holder);
  const TransitionRow* row = RowFor(callState, event);
  uint16_t status = kStepRefused;
  if (row != nullptr && !IsEndRow(*row)) {
    callState->state = row->to;
    status = 0;
  }
  BlockUnlock(callState);
  return status;
}

uint16_t CallStateFree(CallState** holder) noexcept {
  BlockFree(holder);
  return 0;
}

}  // namespace inkband
