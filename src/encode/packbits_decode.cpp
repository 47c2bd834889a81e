#include "encode/packbits_decode.h"

#include <cstring>

namespace inkband {
namespace {

constexpr uint8_t kReservedCountByte = 0x80;

// Decodes units from in until the input ends or, with stopAtEnd, until a
// 0x80 byte stands where a count byte is expected. Every unit is checked
// whole before any of it is written, so a faulty unit writes nothing.
DecodeResult DecodeUnits(const uint8_t* in, size_t inLength, uint8_t* out, size_t outCapacity,
                         bool stopAtEnd) noexcept {
  size_t i = 0;
  size_t produced = 0;
  if (in == nullptr) inLength = 0;
  if (out == nullptr) outCapacity = 0;
  while (i < inLength) {
    const uint8_t c = in[i];
    if (c == kReservedCountByte) {
      if (stopAtEnd) return {DecodeStatus::kOk, i + 1, produced};
      return {DecodeStatus::kReservedCount, i, produced};
    }
    if (c < kReservedCountByte) {
      const size_t length = static_cast<size_t>(c) + 1;
      if (inLength - i - 1 < length) return {DecodeStatus::kTruncated, i, produced};
      if (outCapacity - produced < length) return {DecodeStatus::kOverflow, i, produced};
      std::memcpy(out + produced, in + i + 1, length);
      produced += length;
      i += 1 + length;
    } else {
      const size_t length = 257 - static_cast<size_t>(c);
      if (inLength - i < 2) return {DecodeStatus::kTruncated, i, produced};
      if (outCapacity - produced < length) return {DecodeStatus::kOverflow, i, produced};
      std::memset(out + produced, in[i + 1], length);
      produced += length;
      i += 2;
    }
  }
  if (stopAtEnd) return {DecodeStatus::kMissingEnd, i, produced};
  return {DecodeStatus::kOk, i, produced};
}

}  // namespace

const char* DecodeStatusText(DecodeStatus status) noexcept {
  switch (status) {
    case DecodeStatus::kOk:
      return "ok";
    case DecodeStatus::kTruncated:
      return "unit runs past the end of the data";
    case DecodeStatus::kReservedCount:
      return "count byte 0x80 where a unit was expected";
    case DecodeStatus::kOverflow:
      return "decoded bytes exceed the room for them";
    case DecodeStatus::kMissingEnd:
      return "line ends without its 0x80 end byte";
    case DecodeStatus::kInvalidCode:
      return "dot code that no pixel level produces";
  }
  return "unknown status";
}

DecodeResult PackBitsDecode(const uint8_t* in, size_t inLength, uint8_t* out,
                            size_t outCapacity) noexcept {
  return DecodeUnits(in, inLength, out, outCapacity, false);
}

DecodeResult PackBitsDecodeLine(const uint8_t* in, size_t inLength, uint8_t* out,
                                size_t outCapacity) noexcept {
  return DecodeUnits(in, inLength, out, outCapacity, true);
}

}  // namespace inkband
