// Decoding PackBits and dot codes back: used by the stream inspector and by
// the tests. Every routine checks its input and never reads or writes outside
// the buffers it is given.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inkband {

enum class DecodeStatus {
  kOk = 0,
  kTruncated,      // a unit's data runs past the end of the input
  kReservedCount,  // count byte 0x80 where a unit was expected
  kOverflow,       // the output would exceed its capacity
  kMissingEnd,     // (line decoding) no 0x80 end byte before the input ends
  kInvalidCode,    // (dot codes) a code that no pixel level produces
};

const char* DecodeStatusText(DecodeStatus status) noexcept;

struct DecodeResult {
  DecodeStatus status;
  size_t consumed;  // input bytes read; on error, the offset of the faulty byte
  size_t produced;  // output bytes written
};

// Decodes a whole PackBits stream of inLength bytes.
DecodeResult PackBitsDecode(const uint8_t* in, size_t inLength, uint8_t* out,
                            size_t outCapacity) noexcept;

// Decodes one encoded line of a band body: units up to and including the 0x80
// byte that ends the line (consumed counts that byte).
DecodeResult PackBitsDecodeLine(const uint8_t* in, size_t inLength, uint8_t* out,
                                size_t outCapacity) noexcept;

}  // namespace inkband
