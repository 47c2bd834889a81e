// The chain of 32 KB command buffers that a producing call writes into, and
// the OutputList that describes it to the host.
#pragma once

#include "interface/output_context.h"

namespace inkband {

// Makes bandChain the only link and empties it.
void ResetChain(OutputContext* context) noexcept;

// Attaches a new link behind current; null when memory is exhausted.
ChainNode* ChainNewNode(ChainNode* current) noexcept;

// Describes every buffer of the chain in the job's OutputList.
void FillOutputList(OutputContext* context, OutputList* list) noexcept;

// Releases every link after bandChain with its buffer; bandChain keeps its own.
void FreeChainTail(OutputContext* context) noexcept;

}  // namespace inkband
