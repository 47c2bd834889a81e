// The per-job context: everything the library knows about one print job. The
// host holds only its address (OutputHandle); every block hangs from it.
//
//   OutputContext
//   +- workBuffer   32 KB   one plane line is encoded here
//   +- result       OutputResult -> listBlock (OutputList), chunkBlock (spare chunk)
//   +- listArray    OutputChunk entries that every OutputList points at
//   +- callState    CallState
//   +- scratch      32 KB   packed line of a multi-level plane      (set-up)
//   +- planeBands[p].block  64 KB band store per plane              (set-up)
//   +- bandChain    first link of the command-buffer chain          (set-up)
//        +- next -> ChainNode -> ...  further 32 KB buffers while a call writes
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "inkband/output.h"
#include "interface/call_state.h"
#include "stream/chain_node.h"
#include "stream/plane_band.h"

namespace inkband {

inline constexpr int32_t kWorkBufferSize = 32768;
inline constexpr int32_t kScratchSize = 32768;
inline constexpr int kListEntries = 16;
inline constexpr int16_t kInterfaceVersion = 0x0106;

// Byte offsets of the interpreted fields of the 190-byte settings record, as
// the public record lays them out.
enum ParamsOffset : int {
  kParamModelCode = offsetof(OutputParams, hostField),
  kParamMediaCode = offsetof(OutputParams, mediaCode),
  kParamGreyMode = offsetof(OutputParams, greyMode),
  kParamBandResolution = offsetof(OutputParams, bandResolution),
  kParamSequenceMode = offsetof(OutputParams, sequenceMode),
  kParamQualityCode = offsetof(OutputParams, qualityCode),
  kParamFourPlaneOverride = offsetof(OutputParams, fourPlaneOverride),
  kParamRCommandMode = offsetof(OutputParams, rCommandMode),
};

// A signed 16-bit little-endian field of a settings record.
inline int16_t ParamsField(const uint8_t* params, int offset) noexcept {
  return static_cast<int16_t>(static_cast<uint16_t>(params[offset]) |
                              static_cast<uint16_t>(params[offset + 1]) << 8);
}
inline void SetParamsField(uint8_t* params, int offset, int16_t value) noexcept {
  params[offset] = static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xff);
  params[offset + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

}  // namespace inkband

// Fields in the order of the job record; none is visible to the host. The
// context is allocated zero-filled and the code relies on fields starting at 0.
struct OutputContext {
  uint8_t* workBuffer;
  OutputResult* result;
  uint8_t* workStart;
  int32_t lastInkedLine;
  int16_t pixelShift;  // log2 of the pixels per byte: 3, 2 or 1
  OutputResult* resultAddr;
  int16_t planeKinds[9];
  inkband::PlaneBand planeBands[OUTPUT_MAX_PLANES];
  int16_t bandPos;
  int16_t headerPending;
  uint8_t bandHasData[9];
  int32_t blankBands;
  int16_t planeCount;
  int16_t colourListPending;
  OutputChunk* listAddr;
  OutputChunk* listArray;
  inkband::ChainNode bandChain;
  uint8_t params[OUTPUT_PARAMS_SIZE];
  int16_t interfaceVersion;
  uint8_t* scratch;
  int16_t bandHeight;
  int16_t rCommandMode;
  inkband::CallState* callState;
  int16_t firstLinePending;
  // Chain links that acknowledged lists released, kept with their buffers so
  // that later calls reuse them instead of allocating; released at close.
  inkband::ChainNode* spareLinks;
};
