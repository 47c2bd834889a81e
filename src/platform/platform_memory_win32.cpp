// Windows blocks: movable, zero-filled global memory, locked from allocation
// to release. The lock pins the block, so its address stays valid for its
// whole life and the address alone identifies it: GlobalHandle recovers the
// handle from it when the block is released.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform_memory.h"

namespace inkband::platform {

void* AcquireBlock(int32_t size) noexcept {
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
  if (handle == nullptr) return nullptr;
  void* address = GlobalLock(handle);
  if (address == nullptr) {
    // A block that cannot be locked is of no use; do not leave it behind.
    GlobalFree(handle);
    return nullptr;
  }
  return address;
}

void ReleaseBlock(void* address) noexcept {
  HGLOBAL handle = GlobalHandle(address);
  if (handle == nullptr) return;
  GlobalUnlock(handle);
  GlobalFree(GlobalHandle(address));
}

}  // namespace inkband::platform
