// Job set-up and tear-down: OutputOpen, OutputInitTwo, OutputInit and
// OutputClose. Each exported call forwards to a noexcept routine, so no C++
// exception can reach the host.
#include <cstring>

#include "config/job_format.h"
#include "inkband/output.h"
#include "interface/call_state.h"
#include "job/memory_block.h"
#include "job/output_context.h"
#include "job/record_order.h"
#include "stream/command_chain.h"

namespace inkband {
namespace {

static_assert(kMaxPlanes == OUTPUT_MAX_PLANES);

// The fields of a settings record that decide the job's format.
JobFormatInput FormatInputOf(const uint8_t* settings, int16_t modelCode) noexcept {
  return {modelCode,
          ParamsField(settings, kParamMediaCode),
          ParamsField(settings, kParamGreyMode),
          ParamsField(settings, kParamQualityCode),
          ParamsField(settings, kParamBandResolution),
          ParamsField(settings, kParamSequenceMode),
          ParamsField(settings, kParamFourPlaneOverride)};
}

// Releases the blocks that set-up allocates: scratch, every band store and
// the chain with its first buffer. BlockFree skips what was never allocated,
// so this serves after a complete set-up, a failed one, or none. All seven
// band stores are visited whatever planeCount says, so that a store can
// never be lost when a later failure has changed the count.
void ReleaseSetUpBlocks(OutputContext* context) noexcept {
  BlockFree(&context->scratch);
  FreeChainTail(context);
  BlockFree(&context->bandChain.block);
  context->bandChain.start = nullptr;
  context->bandChain.write = nullptr;
  for (PlaneBand& band : context->planeBands) {
    BlockFree(&band.block);
    band.start = nullptr;
    for (uint8_t*& slot : band.lineSlot) slot = nullptr;
  }
}

// Releases everything OutputOpen allocated except the context itself, in the
// reverse order of allocation.
void ReleaseOpenBlocks(OutputContext* context) noexcept {
  CallStateFree(&context->callState);
  BlockFree(&context->listArray);
  context->listAddr = nullptr;
  context->listCapacity = 0;
  if (context->result != nullptr) {
    context->resultAddr = BlockLock(context->result);
    void* listBlock = HostOrder(context->resultAddr->listBlock);
    void* chunkBlock = HostOrder(context->resultAddr->chunkBlock);
    BlockFree(&listBlock);
    BlockFree(&chunkBlock);
    context->resultAddr->listBlock = nullptr;
    context->resultAddr->chunkBlock = nullptr;
    BlockUnlock(context->result);
  }
  BlockFree(&context->result);
  context->resultAddr = nullptr;
  BlockFree(&context->workBuffer);
}

// Allocates, in this order, what every job needs, stopping at the first
// failure: work buffer, output descriptor with its list and spare chunk, the
// list entries and the call-sequence record.
bool AllocateOpenBlocks(OutputContext* context) noexcept {
  context->workBuffer = static_cast<uint8_t*>(BlockAlloc(kWorkBufferSize));
  if (context->workBuffer == nullptr) return false;
  context->result = BlockAllocRecord<OutputResult>();
  if (context->result == nullptr) return false;
  context->resultAddr = BlockLock(context->result);
  context->resultAddr->listBlock = HostOrder(BlockAllocRecord<OutputList>());
  if (context->resultAddr->listBlock == nullptr) return false;
  context->resultAddr->chunkBlock = HostOrder(BlockAllocRecord<OutputChunk>());
  if (context->resultAddr->chunkBlock == nullptr) return false;
  // Room for kListEntries chunks at the host's address width.
  context->listArray = static_cast<OutputChunk*>(
      BlockAlloc(static_cast<int32_t>(kListEntries * sizeof(OutputChunk))));
  if (context->listArray == nullptr) return false;
  context->listCapacity = kListEntries;
  return CallStateCreate(&context->callState) == 0;
}

uint16_t OpenJob(OutputHandle* handle) noexcept {
  if (handle == nullptr) return OUTPUT_OPEN_FAILED;
  *handle = nullptr;
  OutputContext* context = BlockAllocRecord<OutputContext>();
  if (context == nullptr) return OUTPUT_OPEN_FAILED;
  if (!AllocateOpenBlocks(context)) {
    ReleaseOpenBlocks(context);
    BlockFree(&context);
    return OUTPUT_OPEN_FAILED;
  }
  context->interfaceVersion = 0;
  *handle = context;
  return OUTPUT_VERSION;
}

// The work of OutputInitTwo after its checks. Any failure leaves the call
// sequence where the checks put it; the caller commits only on success.
uint16_t SetUpJob(OutputContext* context, const uint8_t* settings, int16_t modelCode) noexcept {
  std::memcpy(context->params, settings, OUTPUT_PARAMS_SIZE);
  SetParamsField(context->params, kParamModelCode, modelCode);
  context->interfaceVersion = kInterfaceVersion;

  // A set-up that failed before may have left blocks behind; this attempt
  // allocates everything afresh, so release them first.
  ReleaseSetUpBlocks(context);

  context->scratch = static_cast<uint8_t*>(BlockAlloc(kScratchSize));
  if (context->scratch == nullptr) return OUTPUT_REFUSED;

  // The job's OutputList: one entry, the spare chunk, until a call fills it.
  OutputResult* result = BlockLock(context->result);
  result->list = static_cast<OutputList*>(result->listBlock);
  OutputList* list = JobList(result);
  list->count = HostOrder<uint16_t>(1);
  list->entries = static_cast<OutputChunk*>(result->chunkBlock);
  BlockUnlock(context->result);

  const JobFormat format = FormatJob(FormatInputOf(settings, modelCode));
  context->bandHeight = format.bandHeight;
  if (format.fault != JobFormatFault::kNone) return OUTPUT_REFUSED;
  context->planeCount = format.planeCount;
  context->pixelShift = format.pixelShift;
  for (int slot = 0; slot < kPlaneSlots; ++slot)
    context->planeKinds[slot] = format.planes[slot].kind;

  // No format has more planes than the context has band store records.
  for (int p = 0; p < context->planeCount; ++p) {
    PlaneBand& band = context->planeBands[p];
    band.block = static_cast<uint8_t*>(BlockAlloc(kBandStoreSize));
    if (band.block == nullptr) return OUTPUT_REFUSED;
    band.start = BlockLock(band.block);
    for (int k = 0; k < kBandPositions; ++k) {
      band.lineSlot[k] = band.start + k * kLineSlotSize;
      band.lineLength[k] = 0;
    }
  }

  context->bandChain.block = static_cast<uint8_t*>(BlockAlloc(kChainBufferSize));
  if (context->bandChain.block == nullptr) return OUTPUT_REFUSED;
  OpenBuffer(&context->bandChain);
  return OUTPUT_OK;
}

uint16_t InitJob(OutputHandle* handle, const void* settings, int32_t modelCodeSlot) noexcept {
  if (handle == nullptr || *handle == nullptr) return OUTPUT_REFUSED;
  // Without a settings record there is nothing to set up from: refuse before
  // the call sequence or the context is touched.
  if (settings == nullptr) return OUTPUT_REFUSED;
  OutputContext* context = BlockLock(*handle);
  const uint8_t* record = static_cast<const uint8_t*>(settings);
  uint16_t status = OUTPUT_REFUSED;
  if (CallStateSetUpCheck(&context->callState, record) == 0 &&
      CallStateCheck(&context->callState, kEventSetUp) == 0) {
    // Only the low half of the slot carries the model code.
    const int16_t modelCode =
        static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(modelCodeSlot) & 0xffff));
    if (IsModelCode(modelCode) && SetUpJob(context, record, modelCode) == OUTPUT_OK &&
        CallStateCommit(&context->callState, kEventSetUp) == 0) {
      status = OUTPUT_OK;
    }
  }
  BlockUnlock(context);
  return status;
}

uint16_t CloseJob(OutputHandle* handle) noexcept {
  if (handle == nullptr || *handle == nullptr) return OUTPUT_OK;
  OutputContext* context = BlockLock(*handle);
  CallStateFree(&context->callState);
  BlockFree(&context->scratch);
  ReleaseOpenBlocks(context);
  ReleaseSetUpBlocks(context);
  BlockUnlock(context);
  BlockFree(handle);
  return OUTPUT_OK;
}

}  // namespace
}  // namespace inkband

extern "C" {

OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputOpen(OutputHandle* handle) {
  return inkband::OpenJob(handle);
}

OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputInitTwo(OutputHandle* handle, const void* settings,
                                                 int32_t modelCode) {
  return inkband::InitJob(handle, settings, modelCode);
}

// A set-up entry of an older interface; hosts must use OutputInitTwo.
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputInit(uintptr_t, uintptr_t) { return OUTPUT_REFUSED; }

OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputClose(OutputHandle* handle) {
  return inkband::CloseJob(handle);
}

}  // extern "C"
