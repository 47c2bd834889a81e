#include "support/instrumented_blocks.h"

#include <cstdlib>
#include <unordered_set>

#include "platform/platform_memory.h"

namespace inkband::testing {
namespace {

struct Ledger {
  std::unordered_set<void*> live;
  long attempts = 0;
  long refused = 0;
  long badReleases = 0;
  long failAt = 0;
  bool failLater = false;
};

Ledger& TheLedger() {
  static Ledger ledger;
  return ledger;
}

}  // namespace

void ResetBlockCounts() {
  Ledger& l = TheLedger();
  l.attempts = 0;
  l.refused = 0;
  l.badReleases = 0;
  l.failAt = 0;
  l.failLater = false;
}

void FailAllocation(long n, bool andLater) {
  TheLedger().failAt = n;
  TheLedger().failLater = andLater;
}

long AllocationCount() { return TheLedger().attempts; }
long RefusedCount() { return TheLedger().refused; }
long LiveBlocks() { return static_cast<long>(TheLedger().live.size()); }
long BadReleases() { return TheLedger().badReleases; }

}  // namespace inkband::testing

namespace inkband::platform {

void* AcquireBlock(int32_t size) noexcept {
  auto& l = testing::TheLedger();
  ++l.attempts;
  if (l.failAt > 0 && (l.attempts == l.failAt || (l.failLater && l.attempts > l.failAt))) {
    ++l.refused;
    return nullptr;
  }
  void* p = std::calloc(1, static_cast<size_t>(size));
  if (p != nullptr) l.live.insert(p);
  return p;
}

void ReleaseBlock(void* address) noexcept {
  auto& l = testing::TheLedger();
  if (l.live.erase(address) == 0) {
    ++l.badReleases;
    return;
  }
  std::free(address);
}

}  // namespace inkband::platform
