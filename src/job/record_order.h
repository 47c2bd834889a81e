// The byte order of the records that cross to the host (OutputChunk,
// OutputList, OutputResult, PlaneLine, LineInput): little-endian on every
// machine, addresses included, as on the 32-bit hosts the layout comes from.
// HostOrder turns a field's value from the machine's order into the
// record's, and back: the same byte reversal both ways, and nothing at all
// on a little-endian machine. Host code may use this header.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "inkband/output.h"

namespace inkband {

template <typename T>
requires std::is_integral_v<T>
constexpr T HostOrder(T value) noexcept {
  if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
    return value;
  } else {
    using Bits = std::make_unsigned_t<T>;
    Bits bits = static_cast<Bits>(value);
    Bits reversed = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      reversed = static_cast<Bits>((reversed << 8) | (bits & 0xffu));
      bits = static_cast<Bits>(bits >> 8);
    }
    return static_cast<T>(reversed);
  }
}

template <typename T>
T* HostOrder(T* address) noexcept {
  return reinterpret_cast<T*>(HostOrder(reinterpret_cast<uintptr_t>(address)));
}

// The job's output list, which the result record holds in the record's
// order, at its address in the machine's order.
inline OutputList* JobList(const OutputResult* result) noexcept {
  return static_cast<OutputList*>(HostOrder(result->listBlock));
}

// A raster line as the machine reads it, from the host's record: its
// number and the first planeCount planes (the host's record may end after
// them); the planes after those are blank.
inline LineInput NativeLine(const LineInput& host, int planeCount) noexcept {
  LineInput line{};
  line.lineNumber = HostOrder(host.lineNumber);
  for (size_t p = 0; p < OUTPUT_MAX_PLANES && static_cast<int>(p) < planeCount; ++p) {
    line.planes[p].data = HostOrder(host.planes[p].data);
    line.planes[p].width = HostOrder(host.planes[p].width);
    line.planes[p].leftMargin = HostOrder(host.planes[p].leftMargin);
    line.planes[p].rightMargin = HostOrder(host.planes[p].rightMargin);
  }
  return line;
}

// A raster line's record as a host hands it over, from one the machine
// wrote (every plane): the same reversal.
inline LineInput HostLine(const LineInput& native) noexcept {
  return NativeLine(native, OUTPUT_MAX_PLANES);
}

}  // namespace inkband
