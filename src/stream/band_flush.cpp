#include "stream/band_flush.h"

#include <cstring>
#include <limits>

#include "job/memory_block.h"
#include "job/record_order.h"
#include "stream/command_chain.h"
#include "stream/printer_commands.h"

namespace inkband {
namespace {

bool BandIsBlank(const OutputContext* context) noexcept {
  for (uint8_t flag : context->bandHasData) {
    if (flag != 0) return false;
  }
  return true;
}

void EmptyBand(OutputContext* context) noexcept {
  std::memset(context->bandHasData, 0, sizeof(context->bandHasData));
  for (int p = 0; p < context->planeCount && p < OUTPUT_MAX_PLANES; ++p) {
    for (int k = 0; k < context->bandHeight; ++k) context->planeBands[p].lineLength[k] = 0;
  }
  context->bandPos = 0;
}

ChainNode* WriteBand(OutputContext* context, ChainNode* current) noexcept {
  if (context->blankBands != 0) {
    current = PutRasterSkip(context, context->blankBands, current);
    if (current == nullptr) return nullptr;
    context->blankBands = 0;
  }
  if (context->colourListPending != 0) {
    current = PutColourList(context, context->planeCount, current);
    if (current == nullptr) return nullptr;
    context->colourListPending = 0;
  }
  for (int p = 0; p < context->planeCount && p < OUTPUT_MAX_PLANES; ++p) {
    current = PutBandData(context, context->bandHeight, context->planeBands[p], current);
    if (current == nullptr) return nullptr;
  }
  return current;
}

}  // namespace

ChainNode* FlushBand(OutputContext* context, ChainNode* current) noexcept {
  if (BandIsBlank(context)) {
    if (context->blankBands < std::numeric_limits<int32_t>::max()) ++context->blankBands;
    EmptyBand(context);
    return current;
  }
  const ChainMark mark{current, current->write};
  const int32_t blankBands = context->blankBands;
  const int16_t colourListPending = context->colourListPending;
  ChainNode* last = WriteBand(context, current);
  if (last == nullptr) {
    // Nothing of a band that could not be written whole may reach the host,
    // and a later attempt must write the skip and the colour list again.
    ChainTruncate(context, mark);
    context->blankBands = blankBands;
    context->colourListPending = colourListPending;
    return nullptr;
  }
  EmptyBand(context);
  return last;
}

uint16_t FinishPage(OutputContext* context) noexcept {
  OutputResult* result = BlockLock(context->result);
  OutputList* list = JobList(result);
  list->count = 0;
  uint16_t status = OUTPUT_OK;
  if (context->bandPos != 0 && FlushBand(context, ChainLast(context)) == nullptr) {
    // The page is over: nothing it left in the chain may reach a later page.
    ResetChain(context);
    status = OUTPUT_NO_MEMORY;
  } else {
    FillOutputList(context, list);
  }
  BlockUnlock(context->result);
  return status;
}

}  // namespace inkband
