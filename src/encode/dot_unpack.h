// Dot codes back to 4-bit pixel levels: every two code bytes give three pixel
// bytes (six pixels, earlier pixel in the high nibble). A trailing single code
// byte (a short last group whose second byte was dropped) gives three bytes
// with the second code taken as 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "encode/packbits_decode.h"

namespace inkband {

// Pixel bytes that codeLength code bytes unpack into.
constexpr size_t UnpackedLength(size_t codeLength) { return 3 * ((codeLength + 1) / 2); }

// consumed/produced as in DecodeResult; kInvalidCode at the first code byte
// that no level 0-4 (five-level) or 0-5 (six-level) produces.
DecodeResult UnpackFiveLevel(const uint8_t* codes, size_t codeLength, uint8_t* pixels,
                             size_t pixelCapacity) noexcept;
DecodeResult UnpackSixLevel(const uint8_t* codes, size_t codeLength, uint8_t* pixels,
                            size_t pixelCapacity) noexcept;

}  // namespace inkband
