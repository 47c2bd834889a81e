// The chain of 32 KB command buffers that producing calls write into, and the
// OutputList that describes it to the host.
//
//   context->bandChain            further links, allocated while writing
//   +---------------+   next   +---------------+   next
//   | block (32 KB) | -------> | block (32 KB) | -------> ... null
//   | start .. write|          | start .. write|
//   +---------------+          +---------------+
//
// The chain holds every command that the host has not yet acknowledged: it is
// emptied when the host acknowledges a list (OutputComplete), not when a call
// starts, so the bands that a call completed before running out of memory
// reach the host with the next list that succeeds.
#pragma once

#include <cstdint>

#include "job/output_context.h"

namespace inkband {

// A buffer holds 32768 bytes; a writer starts a new link when the bytes used
// plus its margin would exceed this limit.
inline constexpr int32_t kChainRoomLimit = 0x7fff;

// Where the chain ended at some moment: its last link and that link's write
// position. Truncating to a mark undoes every write made after it.
struct ChainMark {
  ChainNode* link;
  uint8_t* write;
};

// Makes bandChain the only, empty link. The links after it are kept as the
// job's spares and reused, buffers and all, by later calls.
void ResetChain(OutputContext* context) noexcept;

// Attaches a new link with its own buffer behind current. Null when memory is
// exhausted; a link whose buffer could not be allocated stays attached
// without one and is released with the rest of the tail.
ChainNode* ChainNewNode(ChainNode* current) noexcept;

// ChainNewNode, after making sure the job's list array can describe the
// longer chain. Null when either allocation fails.
ChainNode* ChainExtend(OutputContext* context, ChainNode* current) noexcept;

// Returns current when margin more bytes fit in its buffer under the room
// rule, otherwise a new link; null when memory is exhausted.
ChainNode* ChainRoom(OutputContext* context, ChainNode* current, int32_t margin) noexcept;

// The last link of the chain, where the next command goes.
ChainNode* ChainLast(OutputContext* context) noexcept;

// Detaches the links after mark.link (they become spares) and moves its write
// position back.
void ChainTruncate(OutputContext* context, ChainMark mark) noexcept;

// Describes every buffer of the chain in list, entries in listArray. A chain
// whose first buffer is empty gives count 0.
void FillOutputList(OutputContext* context, OutputList* list) noexcept;

// Releases every link after bandChain and every spare link, each with its
// buffer; bandChain keeps its own.
void FreeChainTail(OutputContext* context) noexcept;

}  // namespace inkband
