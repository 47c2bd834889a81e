// The test build's memory layer: counts blocks, detects double releases and
// refuses chosen allocations, so that tests can drive every failure path.
#pragma once

#include <cstdint>

namespace inkband::testing {

// Forgets all counts and plans; blocks still alive stay tracked.
void ResetBlockCounts();

// Refuse allocation number n (1-based, counted from the last reset), and when
// andLater is set every allocation after it too. n = 0 refuses nothing.
void FailAllocation(long n, bool andLater = false);

long AllocationCount();  // allocations attempted since the last reset
long RefusedCount();     // allocations refused since the last reset
long LiveBlocks();       // blocks acquired and not yet released
long BadReleases();      // releases of addresses that were not live blocks

// Scoped: resets on entry; on exit restores "refuse nothing".
class BlockScope {
 public:
  BlockScope() { ResetBlockCounts(); }
  ~BlockScope() { FailAllocation(0); }
  BlockScope(const BlockScope&) = delete;
  BlockScope& operator=(const BlockScope&) = delete;
};

}  // namespace inkband::testing
