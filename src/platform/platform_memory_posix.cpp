// POSIX blocks: calloc gives zero-filled memory that never moves.
#include <cstdlib>

#include "platform/platform_memory.h"

namespace inkband::platform {

void* AcquireBlock(int32_t size) noexcept { return std::calloc(1, static_cast<size_t>(size)); }

void ReleaseBlock(void* address) noexcept { std::free(address); }

}  // namespace inkband::platform
