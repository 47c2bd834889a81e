#include "stream/command_chain.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "job/memory_block.h"
#include "job/record_order.h"

namespace inkband {
namespace {

int32_t LinkCount(const OutputContext* context) noexcept {
  int32_t count = 0;
  for (const ChainNode* link = &context->bandChain; link != nullptr; link = link->next) ++count;
  return count;
}

// The list array describes every link of the chain; a chain that outgrows
// it doubles it. The host's list record keeps pointing at what the last list
// said: its entries are copied and the record moves with them.
bool ListRoomFor(OutputContext* context, int32_t links) noexcept {
  const int32_t capacity = context->listCapacity;
  if (links <= capacity) return true;
  const int64_t entries = std::max<int64_t>(2 * static_cast<int64_t>(capacity), links);
  const int64_t bytes = entries * static_cast<int64_t>(sizeof(OutputChunk));
  if (bytes > std::numeric_limits<int32_t>::max()) return false;
  auto* grown = static_cast<OutputChunk*>(BlockAlloc(static_cast<int32_t>(bytes)));
  if (grown == nullptr) return false;
  std::memcpy(grown, context->listArray, static_cast<size_t>(capacity) * sizeof(OutputChunk));
  OutputResult* result = context->resultAddr;
  if (result != nullptr && result->listBlock != nullptr) {
    OutputList* list = JobList(result);
    if (list->entries == HostOrder(context->listArray)) list->entries = HostOrder(grown);
  }
  BlockFree(&context->listArray);
  context->listArray = grown;
  context->listAddr = grown;
  context->listCapacity = static_cast<int32_t>(entries);
  return true;
}

// A link's record is released through the variable that holds it: the
// nextBlock of the link before it, or the head of the spare list.
void ReleaseLinksAfter(ChainNode* keep) noexcept {
  while (keep->nextBlock != nullptr) {
    ChainNode* link = keep->next;
    ChainNode* following = link->next;
    BlockFree(&link->block);
    BlockFree(&keep->nextBlock);
    LinkNext(keep, following);
  }
}

// Detaches the links after keep and keeps them, buffers and all, as spares of
// the job; a link left without a buffer by a failed allocation is released.
void RetireLinksAfter(OutputContext* context, ChainNode* keep) noexcept {
  while (keep->nextBlock != nullptr) {
    ChainNode* link = keep->next;
    ChainNode* following = link->next;
    if (link->block == nullptr) {
      BlockFree(&keep->nextBlock);
    } else {
      LinkNext(link, context->spareLinks);
      context->spareLinks = link;
    }
    LinkNext(keep, following);
  }
}

void ReleaseSpareLinks(OutputContext* context) noexcept {
  while (context->spareLinks != nullptr) {
    ChainNode* following = context->spareLinks->next;
    BlockFree(&context->spareLinks->block);
    BlockFree(&context->spareLinks);
    context->spareLinks = following;
  }
}

}  // namespace

void ResetChain(OutputContext* context) noexcept {
  RetireLinksAfter(context, &context->bandChain);
  OpenBuffer(&context->bandChain);
}

ChainNode* ChainNewNode(ChainNode* current) noexcept {
  ChainNode* link = BlockAllocRecord<ChainNode>();
  if (link == nullptr) return nullptr;
  LinkNext(current, BlockLock(link));
  link->block = static_cast<uint8_t*>(BlockAlloc(kChainBufferSize));
  if (link->block == nullptr) return nullptr;
  OpenBuffer(link);
  LinkNext(link, nullptr);
  return link;
}

ChainNode* ChainExtend(OutputContext* context, ChainNode* current) noexcept {
  if (!ListRoomFor(context, LinkCount(context) + 1)) return nullptr;
  // A spare link from an earlier call serves as well as a new one: its old
  // bytes are simply overwritten.
  if (ChainNode* spare = context->spareLinks; spare != nullptr) {
    context->spareLinks = spare->next;
    OpenBuffer(spare);
    LinkNext(spare, nullptr);
    LinkNext(current, spare);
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

void ChainTruncate(OutputContext* context, ChainMark mark) noexcept {
  RetireLinksAfter(context, mark.link);
  mark.link->write = mark.write;
}

void FillOutputList(OutputContext* context, OutputList* list) noexcept {
  context->listAddr = BlockLock(context->listArray);
  OutputChunk* const entries = context->listAddr;
  uint16_t count = 0;
  if (context->bandChain.write != context->bandChain.start) {
    for (const ChainNode* link = &context->bandChain; link != nullptr; link = link->next) {
      entries[count].bytes = HostOrder(link->start);
      entries[count].length = HostOrder(static_cast<uint16_t>(link->write - link->start));
      ++count;
    }
  }
  list->count = HostOrder(count);
  list->entries = HostOrder(entries);
  BlockUnlock(context->listArray);
}

void FreeChainTail(OutputContext* context) noexcept {
  ReleaseLinksAfter(&context->bandChain);
  ReleaseSpareLinks(context);
}

}  // namespace inkband
