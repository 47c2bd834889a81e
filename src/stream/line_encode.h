// Encoding one trimmed plane line into the form the band data carries: the
// blank lead-in as zero runs, then the inked bytes, packed into dot codes
// first for a multi-level plane, each piece PackBits-coded on its own.
#pragma once

#include <cstdint>

#include "encode/packbits.h"
#include "job/output_context.h"

namespace inkband {

// The inked span of a plane line as TrimSpan reports it: byte f holds the
// first inked pixel, bytes f+1..f+m are taken as they stand, edges[0] is
// byte f masked to the span, edges[1] the masked last byte or 0 for none.
struct InkSpan {
  int16_t first;
  int16_t middle;
  uint8_t edges[2];
};

// The longest line a plane can give: 32767 pixels of 4 bits are 16384 bytes,
// coded as a zero run before the span and up to three PackBits pieces. Dot
// packing gives two bytes for three, so unpacked planes bound both kinds.
inline constexpr int32_t kMaxLineBytes = 16384;
inline constexpr int32_t kMaxEncodedLine =
    2 * ((kMaxLineBytes + 127) / 128) + 2 + static_cast<int32_t>(PackBitsBound(kMaxLineBytes)) + 2;

// Codes the span of data for a plane of the given kind into out (at least
// kMaxEncodedLine bytes); multi-level planes are packed via scratch first.
// Returns the encoded length.
uint16_t EncodePlaneLine(const OutputContext* context, int16_t kind, const uint8_t* data,
                         const InkSpan& span, uint8_t* out, uint8_t* scratch) noexcept;

}  // namespace inkband
