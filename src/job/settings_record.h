// Reading and writing the interpreted fields of the 190-byte settings record.
// The fields are signed 16-bit little-endian values at fixed offsets, read
// byte by byte so that the record's alignment and the host's byte order do
// not matter. Host code may use this header; the job context it may not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "inkband/output.h"

namespace inkband {

// Byte offsets of the interpreted fields of the settings record, as the
// public record lays them out.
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
