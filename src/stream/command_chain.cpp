#include "stream/command_chain.h"

#include <cstring>

#include "job/memory_block.h"

namespace inkband {
namespace {

int32_t LinkCount(const OutputContext* context) noexcept {
  int32_t count = 0;
  for (const ChainNode* link = &context->bandChain; link != nullptr; link = link->next) ++count;
  return count;
}

// The list array starts with kListEntries entries. Its size is not recorded
// anywhere, so it is kept at no less than the chain length rounded up to a
// power of two (at least kListEntries): growth is due only when a chain of
// exactly such a power is extended, and then the array doubles.
bool ListRoomFor(OutputContext* context, int32_t links) noexcept {
  const int32_t previous = links - 1;
  if (previous < kListEntries || (previous & (previous - 1)) != 0) return true;
  const int32_t entries = 2 * previous;
  auto* grown = static_cast<OutputChunk*>(
      BlockAlloc(static_cast<int32_t>(entries * static_cast<int32_t>(sizeof(OutputChunk)))));
  if (grown == nullptr) return false;
  // Keep what the last list said, so that the host's record never points at
  // released memory.
  std::memcpy(grown, context->listArray, static_cast<size_t>(previous) * sizeof(OutputChunk));
  OutputResult* result = context->resultAddr;
  if (result != nullptr && result->listBlock != nullptr) {
    auto* list = static_cast<OutputList*>(result->listBlock);
    if (list->entries == context->listArray) list->entries = grown;
  }
  BlockFree(&context->listArray);
  context->listArray = grown;
  context->listAddr = grown;
  return true;
}

void ReleaseLinksAfter(ChainNode* keep) noexcept {
  ChainNode* link = keep->next;
  while (link != nullptr) {
    ChainNode* following = link->next;
    BlockFree(&link->block);
    BlockFree(&link);
    link = following;
  }
  keep->nextBlock = nullptr;
  keep->next = nullptr;
}

// Detaches the links after keep and keeps them, buffers and all, as spares of
// the job; a link left without a buffer by a failed allocation is released.
void RetireLinksAfter(OutputContext* context, ChainNode* keep) noexcept {
  ChainNode* link = keep->next;
  while (link != nullptr) {
    ChainNode* following = link->next;
    if (link->block == nullptr) {
      BlockFree(&link);
    } else {
      link->next = context->spareLinks;
      link->nextBlock = link->next;
      context->spareLinks = link;
    }
    link = following;
  }
  keep->nextBlock = nullptr;
  keep->next = nullptr;
}

void ReleaseSpareLinks(OutputContext* context) noexcept {
  ChainNode* link = context->spareLinks;
  while (link != nullptr) {
    ChainNode* following = link->next;
    BlockFree(&link->block);
    BlockFree(&link);
    link = following;
  }
  context->spareLinks = nullptr;
}

}  // namespace

void ResetChain(OutputContext* context) noexcept {
  RetireLinksAfter(context, &context->bandChain);
  ChainNode& first = context->bandChain;
  first.start = BlockLock(first.block);
  first.write = first.start;
}

ChainNode* ChainNewNode(ChainNode* current) noexcept {
  current->nextBlock = BlockAllocRecord<ChainNode>();
  if (current->nextBlock == nullptr) return nullptr;
  ChainNode* link = BlockLock(current->nextBlock);
  current->next = link;
  link->block = static_cast<uint8_t*>(BlockAlloc(kChainBufferSize));
  if (link->block == nullptr) return nullptr;
  link->start = BlockLock(link->block);
  link->write = link->start;
  link->next = nullptr;
  return link;
}

ChainNode* ChainExtend(OutputContext* context, ChainNode* current) noexcept {
  if (!ListRoomFor(context, LinkCount(context) + 1)) return nullptr;
  // A spare link from an earlier call serves as well as a new one: its old
  // bytes are simply overwritten.
  if (ChainNode* spare = context->spareLinks; spare != nullptr) {
    context->spareLinks = spare->next;
    spare->start = BlockLock(spare->block);
    spare->write = spare->start;
    spare->nextBlock = nullptr;
    spare->next = nullptr;
    current->nextBlock = spare;
    current->next = spare;
    return spare;
  }
  return ChainNewNode(current);
}

ChainNode* ChainRoom(OutputContext* context, ChainNode* current, int32_t margin) noexcept {
  const int32_t used = static_cast<int32_t>(current->write - current->start);
  if (used + margin <= kChainRoomLimit) return current;
  return ChainExtend(context, current);
}

ChainNode* ChainLast(OutputContext* context) noexcept {
  ChainNode* link = &context->bandChain;
  while (link->next != nullptr) link = link->next;
  return link;
}

ChainMark ChainMarkEnd(OutputContext* context) noexcept {
  ChainNode* last = ChainLast(context);
  return ChainMark{last, last->write};
}

void ChainTruncate(OutputContext* context, ChainMark mark) noexcept {
  RetireLinksAfter(context, mark.link);
  mark.link->write = mark.write;
}

void FillOutputList(OutputContext* context, OutputList* list) noexcept {
  OutputChunk* entries = BlockLock(context->listArray);
  context->listAddr = entries;
  uint16_t count = 0;
  if (context->bandChain.write != context->bandChain.start) {
    for (const ChainNode* link = &context->bandChain; link != nullptr; link = link->next) {
      entries[count].bytes = link->start;
      entries[count].length = static_cast<uint16_t>(link->write - link->start);
      ++count;
    }
  }
  list->count = count;
  list->entries = entries;
  BlockUnlock(context->listArray);
}

void FreeChainTail(OutputContext* context) noexcept {
  ReleaseLinksAfter(&context->bandChain);
  ReleaseSpareLinks(context);
}

}  // namespace inkband
