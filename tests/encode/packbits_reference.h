// A plain PackBits encoder that follows the coding rules one input byte at a
// time, against which the production encoder is checked byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inkband::testing {

std::vector<uint8_t> ReferencePackBits(const std::vector<uint8_t>& in);

}  // namespace inkband::testing
