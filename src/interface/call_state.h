// The call-sequence state machine: a table-driven check of the order in which
// the host makes its calls. Each call names an event; the machine says whether
// the event is allowed in the current state and, on commit, moves on.
#pragma once

#include <cstdint>

#include "inkband/output.h"

namespace inkband {

// The two modes, each with a transition table of its own, chosen at set-up
// from the settings record's sequenceMode.
enum CallMode : int16_t {
  kModePageFlush = 0,  // a page ends with OutputFlush
  kModeFormFeed = 1,   // a page ends with OutputFormFeed; OutputFlush ends the job
};

// The states of both tables. States marked "no call" are reached only through
// events that no exported call issues; the tables keep them all the same.
enum CallStateId : int16_t {
  // Mode 0.
  kStateIdle = 0,           // no call: before the job
  kStateOpened = 1,         // opened, not set up: the state CallStateCreate gives
  kStateSetUp = 2,          // job set up, no page open
  kStatePageOpen = 3,       // a page open
  kStateLineSent = 4,       // a producing call's output awaits OutputComplete
  kStateFlushPartSent = 5,  // no call: part of a page end awaits acknowledgement
  kStateFlushPartDone = 6,  // no call: that part acknowledged
  kStatePageEnded = 7,      // OutputFlush's output awaits OutputComplete
  // Mode 1.
  kStateFeedIdle = 8,        // no call: before the job
  kStateFeedEntered = 9,     // set-up switched to mode 1; its commit goes on to 10
  kStateFeedSetUp = 10,      // job set up, no page open
  kStateFeedPageOpen = 11,   // a page open
  kStateFeedLineSent = 12,   // a producing call's output awaits OutputComplete
  kStateFeedPartSent = 13,   // no call: part of a form feed awaits acknowledgement
  kStateFeedPartDone = 14,   // no call: that part acknowledged
  kStatePageFed = 15,        // OutputFormFeed's output awaits OutputComplete
  kStateJobFlushed = 16,     // the job's OutputFlush output awaits OutputComplete
  kStateFinalPartSent = 17,  // no call: part of the job's end awaits acknowledgement
  kStateFinalPartDone = 18,  // no call: that part acknowledged
  kStateJobEnded = 19,       // the job is over: only OutputClose remains
};

struct CallState {
  int16_t state;  // CallStateId; kStateOpened when created
  int16_t mode;   // CallMode: selects the transition table
};

// The events, 0 to 10. Those marked "no call" are issued by no exported call.
enum CallEvent : int16_t {
  kEventBegin = 0,         // no call: idle to opened
  kEventSetUp = 1,         // OutputInitTwo
  kEventReserved = 2,      // no call, and no transition in either table
  kEventPageStart = 3,     // OutputInitPart
  kEventProduce = 4,       // OutputProduce, OutputProduceTwo
  kEventComplete = 5,      // OutputComplete
  kEventFlush = 6,         // OutputFlush
  kEventFlushPart = 7,     // no call: part of a page end (mode 1: of the job's end)
  kEventFormFeed = 8,      // OutputFormFeed
  kEventFormFeedPart = 9,  // no call: part of a form feed
  kEventEnd = 10,          // no call: back to idle
};
inline constexpr int kEventCount = 11;

// A status with its top bit set is a refusal, inside the library as at the
// host.
constexpr bool IsRefusal(uint16_t status) noexcept { return OUTPUT_FAILED(status); }

// A refused internal step: an event that does not exist in the mode (its end
// row), an event outside 0-10, or a missing CallState. Never reaches the host.
inline constexpr uint16_t kStepRefused = 0xffff;

// Each answers 0 or a refusal: kStepRefused, or for CallStateCheck the
// refusal of the event's end row (OUTPUT_SEQUENCE_REFUSED in most cases).
uint16_t CallStateCreate(CallState** holder) noexcept;
uint16_t CallStateSetUpCheck(CallState** holder, const uint8_t* params) noexcept;
uint16_t CallStateCheck(CallState** holder, int16_t event) noexcept;
uint16_t CallStateCommit(CallState** holder, int16_t event) noexcept;
uint16_t CallStateFree(CallState** holder) noexcept;

}  // namespace inkband
