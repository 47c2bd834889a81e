// The band store of one plane: the encoded lines of the current band, one per
// band position, waiting until the band is complete.
#pragma once

#include <cstdint>

namespace inkband {

inline constexpr int32_t kBandStoreSize = 65536;
inline constexpr int kBandPositions = 16;
inline constexpr int32_t kLineSlotSize = 4096;

struct PlaneBand {
  uint8_t* block;                       // the plane's 64 KB store
  uint8_t* start;                       // current address of block
  uint8_t* lineSlot[kBandPositions];    // where the line of band position k is stored
  uint16_t lineLength[kBandPositions];  // its length in bytes; 0 for none
};

}  // namespace inkband
