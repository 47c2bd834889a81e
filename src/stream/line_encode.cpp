#include "stream/line_encode.h"

#include "config/plane_config.h"
#include "encode/dot_pack.h"

namespace inkband {

uint16_t EncodePlaneLine(const OutputContext* context, int16_t kind, const uint8_t* data,
                         const InkSpan& span, uint8_t* out, uint8_t* scratch) noexcept {
  const int16_t f = span.first;
  const int16_t m = span.middle;
  uint16_t length = 0;
  if (kind == kPlaneFiveLevel || kind == kPlaneSixLevel) {
    // The packed line starts at the group that holds byte f; the groups
    // before it stand for z zero bytes, which are coded by their count.
    const int16_t z = static_cast<int16_t>(2 * (f / 3));
    const int16_t count = static_cast<int16_t>(m + 1 + (span.edges[1] != 0 ? 1 : 0));
    const int packed = kPackers[kind - 1](scratch + z, data + f, count, context, span.edges, f);
    if (z != 0) length = static_cast<uint16_t>(length + PackBitsZeroRun(out, z));
    length = static_cast<uint16_t>(
        length + PackBitsEncodeManyRuns(out + length, scratch + z, static_cast<uint16_t>(packed)));
    return length;
  }
  if (f > 0) length = static_cast<uint16_t>(length + PackBitsZeroRun(out, f));
  length = static_cast<uint16_t>(length + PackBitsEncode(out + length, &span.edges[0], 1));
  if (m > 0) {
    length = static_cast<uint16_t>(
        length + PackBitsEncode(out + length, data + f + 1, static_cast<uint16_t>(m)));
  }
  if (span.edges[1] != 0) {
    length = static_cast<uint16_t>(length + PackBitsEncode(out + length, &span.edges[1], 1));
  }
  return length;
}

}  // namespace inkband
