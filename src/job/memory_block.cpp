#include "job/memory_block.h"

#include "platform/platform_memory.h"

namespace inkband {

void* BlockAlloc(int32_t size) noexcept {
  if (size <= 0) return nullptr;
  return platform::AcquireBlock(size);
}

void BlockFreeAddress(void** holder) noexcept {
  if (holder == nullptr || *holder == nullptr) return;
  platform::ReleaseBlock(*holder);
  *holder = nullptr;
}

}  // namespace inkband
