// Memory blocks: every allocation of the library goes through BlockAlloc and
// BlockFree. A block is zero-filled, locked for its whole life and known by
// its address alone; the code relies on the zero fill for fields it never
// sets. BlockFree releases through the variable that holds the block and sets
// it to null, so a partly built context can be released in any order.
#pragma once

#include <cstdint>

namespace inkband {

// A zero-filled block of size bytes; null for a size of 0 or less, or when
// memory is exhausted.
void* BlockAlloc(int32_t size) noexcept;

// Releases *holder and sets it to null; does nothing for a null holder or a
// holder that is already null.
void BlockFreeAddress(void** holder) noexcept;

template <typename T>
inline void BlockFree(T** holder) noexcept {
  if (holder == nullptr || *holder == nullptr) return;
  void* address = const_cast<void*>(static_cast<const void*>(*holder));
  BlockFreeAddress(&address);
  *holder = nullptr;
}

// Blocks never move, so locking is the identity and unlocking does nothing;
// calls still bracket their use of a block with them.
template <typename T>
inline T* BlockLock(T* address) noexcept {
  return address;
}
template <typename T>
inline void BlockUnlock(T*) noexcept {}

// Typed allocation of one zero-filled record.
template <typename T>
inline T* BlockAllocRecord() noexcept {
  return static_cast<T*>(BlockAlloc(static_cast<int32_t>(sizeof(T))));
}

}  // namespace inkband
