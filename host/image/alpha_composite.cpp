#include "image/alpha_composite.h"

namespace inkband::host {

void CompositeOnPaper(const uint8_t* samples, size_t pixels, size_t colours, unsigned paper,
                      uint8_t* out) noexcept {
  for (size_t x = 0; x < pixels; ++x) {
    const uint8_t* s = samples + x * (colours + 1);
    const unsigned alpha = s[colours];
    for (size_t c = 0; c < colours; ++c) {
      out[x * colours + c] =
          static_cast<uint8_t>((s[c] * alpha + paper * (255 - alpha) + 127) / 255);
    }
  }
}

}  // namespace inkband::host
