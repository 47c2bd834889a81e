#include "stream/command_chain.h"

#include "interface/memory_block.h"

namespace inkband {

void FreeChainTail(OutputContext* context) noexcept {
  ChainNode* link = context->bandChain.next;
  while (link != nullptr) {
    ChainNode* following = link->next;
    BlockFree(&link->block);
    BlockFree(&link);
    link = following;
  }
  context->bandChain.nextBlock = nullptr;
  context->bandChain.next = nullptr;
}

}  // namespace inkband
