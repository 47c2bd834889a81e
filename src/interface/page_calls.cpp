// Page calls: OutputInitPart, OutputProduce, OutputProduceTwo, OutputComplete,
// OutputFlush and OutputFormFeed. Each checks the call sequence first; a call
// refused there, or for a missing argument, changes nothing.
#include <cstring>
#include <type_traits>

#include "inkband/output.h"
#include "interface/call_state.h"
#include "job/memory_block.h"
#include "job/output_context.h"
#include "job/record_order.h"
#include "stream/band_flush.h"
#include "stream/command_chain.h"
#include "stream/line_intake.h"

namespace inkband {
namespace {

OutputContext* ContextOf(OutputHandle* handle) noexcept {
  if (handle == nullptr || *handle == nullptr) return nullptr;
  return BlockLock(*handle);
}

bool Allowed(OutputContext* context, int16_t event) noexcept {
  return CallStateCheck(&context->callState, event) == 0;
}

// The current addresses of the output records, set whenever output is about
// to be handed back.
OutputList* PrepareOutput(OutputContext* context) noexcept {
  context->workStart = BlockLock(context->workBuffer);
  context->resultAddr = BlockLock(context->result);
  OutputResult* result = context->resultAddr;
  result->list = static_cast<OutputList*>(result->listBlock);
  result->chunk = static_cast<OutputChunk*>(result->chunkBlock);
  return JobList(result);
}

uint16_t StartPage(OutputHandle* handle, const void* settings) noexcept {
  OutputContext* context = ContextOf(handle);
  if (context == nullptr || !Allowed(context, kEventPageStart) || settings == nullptr) {
    return OUTPUT_REFUSED;
  }
  if (CallStateCommit(&context->callState, kEventPageStart) != 0) return OUTPUT_REFUSED;

  // The page's record is taken from interface version 0x0103 on, which every
  // set-up job has; the page start reads the version it set.
  if (context->interfaceVersion >= kPageParamsVersion) {
    const int16_t modelCode = ParamsField(context->params, kParamModelCode);
    std::memcpy(context->params, settings, OUTPUT_PARAMS_SIZE);
    SetParamsField(context->params, kParamModelCode, modelCode);
  }

  context->lastInkedLine = 0;
  context->firstLinePending = 1;
  context->headerPending = 1;
  context->blankBands = 0;
  context->bandPos = 0;
  std::memset(context->bandHasData, 0, sizeof(context->bandHasData));
  context->colourListPending = -1;
  // A page that ended in failure may have left lines in the band stores;
  // none of them may reach this page.
  for (int p = 0; p < context->planeCount && p < OUTPUT_MAX_PLANES; ++p) {
    PlaneBand& band = context->planeBands[p];
    std::memset(band.lineLength, 0, sizeof(band.lineLength));
  }
  context->rCommandMode = ParamsField(context->params, kParamRCommandMode);
  return OUTPUT_OK;
}

uint16_t ProduceNothing(OutputHandle* handle) noexcept {
  OutputContext* context = ContextOf(handle);
  if (context == nullptr) return OUTPUT_REFUSED;
  const uint16_t check = CallStateCheck(&context->callState, kEventProduce);
  if (IsRefusal(check)) return check;
  CallStateCommit(&context->callState, kEventProduce);
  return OUTPUT_OK;
}

uint16_t ProduceLine(OutputHandle* handle, const LineInput* line, OutputList** listOut) noexcept {
  OutputContext* context = ContextOf(handle);
  if (context == nullptr || !Allowed(context, kEventProduce) || line == nullptr ||
      listOut == nullptr) {
    return OUTPUT_REFUSED;
  }
  OutputList* list = PrepareOutput(context);
  const uint16_t status = TakeLine(context, NativeLine(*line, context->planeCount), list);
  if (status != OUTPUT_OK) {
    // Whatever the chain keeps has not been listed yet.
    list->count = 0;
    return status;
  }
  *listOut = list;
  if (CallStateCommit(&context->callState, kEventProduce) != 0) return OUTPUT_REFUSED;
  return OUTPUT_OK;
}

uint16_t Acknowledge(OutputHandle* handle) noexcept {
  OutputContext* context = ContextOf(handle);
  if (context == nullptr || !Allowed(context, kEventComplete)) return OUTPUT_REFUSED;
  // The host has sent every listed buffer: the chain starts afresh. Only
  // bytes that no list has described yet stay: bands that a producing call
  // completed before it ran out of memory, when the host went on with
  // OutputProduce, which hands out no list. Clearing the count marks the
  // acknowledged list as spent.
  OutputResult* result = BlockLock(context->result);
  OutputList* list = JobList(result);
  const bool unlisted = list->count == 0 && context->bandChain.write != context->bandChain.start;
  if (!unlisted) ResetChain(context);
  list->count = 0;
  BlockUnlock(context->result);
  if (CallStateCommit(&context->callState, kEventComplete) != 0) return OUTPUT_REFUSED;
  return OUTPUT_OK;
}

// OutputFlush and OutputFormFeed: end the page and hand back either the list
// or the output descriptor. They move the call sequence on even when the
// page's last band could not be written (OUTPUT_NO_MEMORY); the list is then
// empty.
template <typename Out>
uint16_t EndPage(OutputHandle* handle, Out** out, int16_t event) noexcept {
  OutputContext* context = ContextOf(handle);
  if (context == nullptr || !Allowed(context, event) || out == nullptr) return OUTPUT_REFUSED;
  OutputList* list = PrepareOutput(context);
  const uint16_t status = FinishPage(context);
  if constexpr (std::is_same_v<Out, OutputList>) {
    *out = list;
  } else {
    *out = context->resultAddr;
  }
  if (CallStateCommit(&context->callState, event) != 0) return OUTPUT_REFUSED;
  return status;
}

}  // namespace
}  // namespace inkband

extern "C" {

OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputInitPart(OutputHandle* handle, const void* settings) {
  return inkband::StartPage(handle, settings);
}

OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputProduce(OutputHandle* handle, uintptr_t, uintptr_t) {
  return inkband::ProduceNothing(handle);
}

OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputProduceTwo(OutputHandle* handle, const LineInput* line,
                                                    OutputList** listOut) {
  return inkband::ProduceLine(handle, line, listOut);
}

OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputComplete(OutputHandle* handle, uintptr_t) {
  return inkband::Acknowledge(handle);
}

OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputFlush(OutputHandle* handle, OutputList** listOut) {
  return inkband::EndPage(handle, listOut, inkband::kEventFlush);
}

OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputFormFeed(OutputHandle* handle, OutputResult** resultOut,
                                                  uintptr_t) {
  return inkband::EndPage(handle, resultOut, inkband::kEventFormFeed);
}

}  // extern "C"
