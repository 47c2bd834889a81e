#include "encode/packbits_reference.h"

namespace inkband::testing {

std::vector<uint8_t> ReferencePackBits(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  bool literalOpen = false;
  size_t countAt = 0;  // where the open literal run's count byte is
  size_t i = 0;
  while (i < in.size()) {
    const uint8_t a = in[i];
    size_t r = 1;
    while (i + r < in.size() && in[i + r] == a) ++r;
    i += r;

    if (literalOpen) {
      const size_t held = static_cast<size_t>(out[countAt]) + 1;
      if (r == 1) {
        ++out[countAt];
        out.push_back(a);
        if (out[countAt] == 0x7F) literalOpen = false;
        continue;
      }
      if (r == 2) {
        if (held <= 125) {
          out[countAt] = static_cast<uint8_t>(out[countAt] + 2);
          out.push_back(a);
          out.push_back(a);
        } else {
          countAt = out.size();
          out.push_back(0x01);
          out.push_back(a);
          out.push_back(a);
        }
        continue;
      }
      literalOpen = false;
    }

    if (r > 128) {
      const size_t k = (r - 1) / 128;
      for (size_t u = 0; u < k; ++u) {
        out.push_back(0x81);
        out.push_back(a);
      }
      r -= 128 * k;
    }
    if (r == 1) {
      countAt = out.size();
      out.push_back(0x00);
      out.push_back(a);
      literalOpen = true;
    } else {
      out.push_back(static_cast<uint8_t>(257 - r));
      out.push_back(a);
    }
  }
  return out;
}

}  // namespace inkband::testing
