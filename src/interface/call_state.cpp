#include "interface/call_state.h"

#include "job/memory_block.h"
#include "job/output_context.h"

namespace inkband {
namespace {

inline constexpr int kEventCount = 11;  // events 0 to 10

// One row of a transition table. A transition row moves from `from` to `to`
// and answers 0; an end row (from and to both -1) closes an event's run and
// carries the event's refusal code.
struct TransitionRow {
  int16_t from;
  int16_t to;
  int16_t result;
  int16_t reserved;  // always 0
};

// Stored form of one mode's table:
//
//   firstRow[0..10]   row number of the first row of each event's run
//   rows[0..N-1]      the runs, each ended by an end row; two events may
//                     point at the same end row
template <int N>
struct TransitionTable {
  uint16_t firstRow[kEventCount];
  TransitionRow rows[N];
};

inline constexpr int16_t kNoState = -1;
inline constexpr int16_t kRefusedSequence = static_cast<int16_t>(0xff00);
inline constexpr int16_t kRefusedStep = static_cast<int16_t>(0xffff);

constexpr TransitionRow Move(int16_t from, int16_t to) { return {from, to, 0, 0}; }
constexpr TransitionRow End(int16_t result) { return {kNoState, kNoState, result, 0}; }

// Mode 0: a page ends with OutputFlush. OutputFormFeed (event 8) and the
// unused event 9 share the table's last row, whose code 0xffff tells the
// caller that the event does not exist in this mode at all.
// clang-format off
inline constexpr TransitionTable<22> kModeZero = {
    {0, 2, 4, 5, 7, 9, 13, 16, 21, 21, 19},
    {
        Move(0, 1), End(kRefusedSequence),                          // event 0
        Move(1, 2), End(kRefusedSequence),                          // event 1
        End(kRefusedSequence),                                      // event 2
        Move(2, 3), End(kRefusedSequence),                          // event 3
        Move(3, 4), End(kRefusedSequence),                          // event 4
        Move(4, 3), Move(5, 6), Move(7, 2), End(kRefusedSequence),  // event 5
        Move(3, 7), Move(6, 7), End(kRefusedSequence),              // event 6
        Move(3, 5), Move(6, 5), End(kRefusedSequence),              // event 7
        Move(2, 0), End(kRefusedSequence),                          // event 10
        End(kRefusedStep),                                          // events 8 and 9
    }};
// clang-format on

// Mode 1: a page ends with OutputFormFeed and OutputFlush ends the job.
// clang-format off
inline constexpr TransitionTable<30> kModeOne = {
    {0, 2, 4, 5, 7, 9, 15, 18, 21, 24, 27},
    {
        Move(8, 9), End(kRefusedSequence),                                     // event 0
        Move(9, 10), End(kRefusedSequence),                                    // event 1
        End(kRefusedSequence),                                                 // event 2
        Move(10, 11), End(kRefusedSequence),                                   // event 3
        Move(11, 12), End(kRefusedSequence),                                   // event 4
        Move(12, 11), Move(13, 14), Move(15, 10), Move(17, 18), Move(16, 19),  // event 5
            End(kRefusedSequence),
        Move(10, 16), Move(18, 16), End(kRefusedSequence),                     // event 6
        Move(10, 17), Move(18, 17), End(kRefusedSequence),                     // event 7
        Move(11, 15), Move(14, 15), End(kRefusedSequence),                     // event 8
        Move(11, 13), Move(14, 13), End(kRefusedSequence),                     // event 9
        Move(9, 8), Move(19, 8), End(kRefusedSequence),                        // event 10
    }};
// clang-format on

constexpr bool IsEndRow(const TransitionRow& row) {
  return row.from == kNoState && row.to == kNoState;
}

// The row search below stops only at a matching row or an end row, so every
// run must reach an end row inside the table, and transition rows must answer
// 0 and never use the end marker as a state.
template <int N>
constexpr bool WellFormed(const TransitionTable<N>& table) {
  if (!IsEndRow(table.rows[N - 1])) return false;
  for (int event = 0; event < kEventCount; ++event) {
    if (table.firstRow[event] >= N) return false;
  }
  for (const TransitionRow& row : table.rows) {
    if (row.reserved != 0) return false;
    if (!IsEndRow(row) && (row.result != 0 || row.from < 0 || row.to < 0)) return false;
    if (IsEndRow(row) && row.result >= 0) return false;
  }
  return true;
}
static_assert(WellFormed(kModeZero) && WellFormed(kModeOne));

template <int N>
const TransitionRow& FindRow(const TransitionTable<N>& table, int16_t state, int16_t event) {
  const TransitionRow* row = &table.rows[table.firstRow[event]];
  while (!IsEndRow(*row) && row->from != state) ++row;
  return *row;
}

const TransitionRow* RowFor(const CallState* callState, int16_t event) {
  if (event < 0 || event >= kEventCount) return nullptr;
  if (callState->mode == 0) return &FindRow(kModeZero, callState->state, event);
  return &FindRow(kModeOne, callState->state, event);
}

bool Present(CallState** holder) { return holder != nullptr && *holder != nullptr; }

}  // namespace

uint16_t CallStateCreate(CallState** holder) noexcept {
  if (holder == nullptr) return kStepRefused;
  CallState* created = BlockAllocRecord<CallState>();
  if (created == nullptr) return kStepRefused;
  created->state = 1;
  created->mode = 0;
  *holder = created;
  return 0;
}

uint16_t CallStateSetUpCheck(CallState** holder, const uint8_t* params) noexcept {
  if (!Present(holder) || params == nullptr) return kStepRefused;
  CallState* callState = BlockLock(*holder);
  uint16_t status = kStepRefused;
  if (callState->state == 1) {
    if (ParamsField(params, kParamSequenceMode) == 1) {
      callState->mode = 1;
      callState->state = 9;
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
  return static_cast<uint16_t>(row->result);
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
