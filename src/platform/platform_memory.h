// The memory the library uses comes from the platform through these two calls
// only. Each platform file implements them: POSIX on calloc/free, Windows on
// the movable global-memory calls, and the test build on an instrumented
// allocator that can refuse any chosen allocation.
#pragma once

#include <cstdint>

namespace inkband::platform {

// A zero-filled block of size bytes (size > 0) that stays at the returned
// address until released; null when memory is exhausted.
void* AcquireBlock(int32_t size) noexcept;

// Releases a block that AcquireBlock returned.
void ReleaseBlock(void* address) noexcept;

}  // namespace inkband::platform
