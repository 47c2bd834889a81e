// One link of the chain of 32 KB command buffers. The first link lives in the
// context (bandChain); further links are allocated while a call writes and
// released when the host acknowledges the list that described them.
#pragma once

#include <cstdint>

#include "job/memory_block.h"

namespace inkband {

inline constexpr int32_t kChainBufferSize = 32768;

struct ChainNode {
  uint8_t* block;        // the link's 32768-byte buffer
  uint8_t* start;        // first byte of the buffer (same value as block)
  uint8_t* write;        // where the next byte goes
  ChainNode* nextBlock;  // block holding the next link's record; null at the end
  ChainNode* next;       // the next link (same value as nextBlock)
};

// Each pair of a link's addresses names one thing twice: block and nextBlock
// are the blocks, which allocation and release go through; start and next
// their current addresses, which writing and walking the chain use. A block
// never moves, so each pair always agrees; they are set only here.

// Makes next (null for none) the link after link.
inline void LinkNext(ChainNode* link, ChainNode* next) noexcept {
  link->nextBlock = next;
  link->next = next;
}

// Starts the link's buffer afresh: nothing written yet.
inline void OpenBuffer(ChainNode* link) noexcept {
  link->start = BlockLock(link->block);
  link->write = link->start;
}

}  // namespace inkband
