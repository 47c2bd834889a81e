// Eight bytes to one byte of bits, first byte in the most significant bit:
// the 1-bit plane line of levels 0/1 (their low bit) or of black-and-white
// coverage (the top bit of 0 or 255). Internal to host/print's loops.
#pragma once

#include <cstdint>

#include "print/host_vector_path.h"

namespace inkband::host {

// out[b] gathers bit 0 of in[8b .. 8b+7], for b < bytes.
void PackLowBits(const uint8_t* in, int bytes, uint8_t* out, HostVectorPath path) noexcept;
// out[b] gathers bit 7 of in[8b .. 8b+7], for b < bytes.
void PackHighBits(const uint8_t* in, int bytes, uint8_t* out, HostVectorPath path) noexcept;

}  // namespace inkband::host
