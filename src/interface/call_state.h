// The call-sequence state machine: a table-driven check of the order in which
// the host makes its calls. Each call names an event; the machine says whether
// the event is allowed in the current state and, on commit, moves on.
#pragma once

#include <cstdint>

#include "inkband/output.h"

namespace inkband {

struct CallState {
  int16_t state;  // 1 when created
  int16_t mode;   // 0 or 1: selects the transition table
};

// Events named by the exported calls.
enum CallEvent : int16_t {
  kEventSetUp = 1,      // OutputInitTwo
  kEventPageStart = 3,  // OutputInitPart
  kEventProduce = 4,    // OutputProduce, OutputProduceTwo
  kEventComplete = 5,   // OutputComplete
  kEventFlush = 6,      // OutputFlush
  kEventFormFeed = 8,   // OutputFormFeed
};

inline constexpr uint16_t kStepRefused = 0xffff;

uint16_t CallStateCreate(CallState** holder) noexcept;
uint16_t CallStateSetUpCheck(CallState** holder, const uint8_t* params) noexcept;
uint16_t CallStateCheck(CallState** holder, int16_t event) noexcept;
uint16_t CallStateCommit(CallState** holder, int16_t event) noexcept;
uint16_t CallStateFree(CallState** holder) noexcept;

}  // namespace inkband
