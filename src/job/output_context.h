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
#include "job/chain_node.h"
#include "job/plane_band.h"
#include "job/settings_record.h"

namespace inkband {

struct CallState;  // the call-sequence machine's record (interface/call_state.h)

inline constexpr int32_t kWorkBufferSize = 32768;
inline constexpr int32_t kScratchSize = 32768;
inline constexpr int kListEntries = 16;
inline constexpr int16_t kInterfaceVersion = 0x0106;
// The first interface version whose page start takes the host's record.
inline constexpr int16_t kPageParamsVersion = 0x0103;

}  // namespace inkband

// Fields in the order of the job record; none is visible to the host. The
// context is allocated zero-filled and the code relies on fields starting at 0.
// A block is locked for its whole life, so a block's current address (taken
// with BlockLock when a call starts using it) always equals the block itself;
// the calls still take it, and work through it, so that a movable allocator
// behind the block routines would need no change elsewhere.
struct OutputContext {
  uint8_t* workBuffer;
  OutputResult* result;
  uint8_t* workStart;  // workBuffer's current address, taken when a call starts using it
  int32_t lastInkedLine;
  int16_t pixelShift;        // log2 of the pixels per byte: 3, 2 or 1
  OutputResult* resultAddr;  // result's current address
  int16_t planeKinds[9];
  inkband::PlaneBand planeBands[OUTPUT_MAX_PLANES];
  int16_t bandPos;
  int16_t headerPending;
  uint8_t bandHasData[9];
  int32_t blankBands;
  int16_t planeCount;
  int16_t colourListPending;
  OutputChunk* listAddr;  // listArray's current address, taken when a list is filled
  OutputChunk* listArray;
  inkband::ChainNode bandChain;
  uint8_t params[OUTPUT_PARAMS_SIZE];
  int16_t interfaceVersion;  // 0 until set-up, then kInterfaceVersion; read at page start
  uint8_t* scratch;
  int16_t bandHeight;
  int16_t rCommandMode;
  inkband::CallState* callState;
  int16_t firstLinePending;
  // Chain links that acknowledged lists released, kept with their buffers so
  // that later calls reuse them instead of allocating; released at close.
  inkband::ChainNode* spareLinks;
  // Entries that listArray holds: kListEntries from OutputOpen, doubled
  // whenever the chain outgrows it.
  int32_t listCapacity;
};
