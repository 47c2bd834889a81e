// The Windows block layer against the global-memory calls it sits on: each
// block is a movable, zero-filled global block, locked once for its life and
// found again from its address alone when it is released.
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/platform_memory.h"

namespace {

using inkband::platform::AcquireBlock;
using inkband::platform::ReleaseBlock;

// Sizes the library asks for: the 6-byte records, the 96-byte list array,
// the 20-byte chain links, the 32 KB buffers and the 64 KB band stores.
const int32_t kSizes[] = {1, 4, 6, 16, 20, 96, 4096, 32768, 65536};

TEST(Win32Blocks, MovableLockedOnceAndAddressable) {
  for (int32_t size : kSizes) {
    SCOPED_TRACE(size);
    auto* block = static_cast<uint8_t*>(AcquireBlock(size));
    ASSERT_NE(block, nullptr);
    HGLOBAL handle = GlobalHandle(block);
    ASSERT_NE(handle, nullptr);
    // A movable block is known by a handle that is not its address, and it
    // stays put because it is locked exactly once.
    EXPECT_NE(static_cast<void*>(handle), static_cast<void*>(block));
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 1u);
    EXPECT_GE(GlobalSize(handle), static_cast<SIZE_T>(size));
    std::memset(block, 0xa5, static_cast<size_t>(size));
    ReleaseBlock(block);
  }
}

// Blocks that were written all over and released are reused by later
// allocations; each new block must still come back zero-filled.
TEST(Win32Blocks, ReusedMemoryComesBackZeroFilled) {
  for (int32_t size : kSizes) {
    SCOPED_TRACE(size);
    for (int round = 0; round < 8; ++round) {
      auto* block = static_cast<uint8_t*>(AcquireBlock(size));
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(std::all_of(block, block + size, [](uint8_t b) { return b == 0; }))
          << "round " << round;
      std::memset(block, 0xff, static_cast<size_t>(size));
      ReleaseBlock(block);
    }
  }
}

// Released blocks go back to the system: far more memory than a 32-bit
// process can address passes through the layer, 64 MB at a time.
TEST(Win32Blocks, ReleaseReturnsTheMemory) {
  constexpr int32_t kBig = 64 << 20;
  for (int i = 0; i < 96; ++i) {
    void* block = AcquireBlock(kBig);
    ASSERT_NE(block, nullptr) << "allocation " << i << " of 64 MB failed";
    static_cast<uint8_t*>(block)[kBig - 1] = 1;
    ReleaseBlock(block);
  }
}

// Many blocks alive at once are distinct and each keeps its own contents.
TEST(Win32Blocks, LiveBlocksDoNotOverlap) {
  std::vector<uint8_t*> blocks;
  for (int i = 0; i < 64; ++i) {
    auto* block = static_cast<uint8_t*>(AcquireBlock(4096));
    ASSERT_NE(block, nullptr);
    std::memset(block, i, 4096);
    blocks.push_back(block);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_TRUE(std::all_of(blocks[i], blocks[i] + 4096,
                            [i](uint8_t b) { return b == static_cast<uint8_t>(i); }))
        << "block " << i;
  }
  for (uint8_t* block : blocks) ReleaseBlock(block);
}

}  // namespace
