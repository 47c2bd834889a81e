#include "print/error_diffusion.h"

#include <algorithm>

namespace inkband::host {

void ErrorDiffusion::Start(int width, int levels) {
  width_ = width;
  levels_ = std::max(levels, 2);
  rowIndex_ = 0;
  levelValue_.resize(static_cast<size_t>(levels_));
  for (int q = 0; q < levels_; ++q) {
    levelValue_[q] = (q * 255 * 16 + (levels_ - 1) / 2) / (levels_ - 1);
  }
  current_.assign(static_cast<size_t>(width) + 2, 0);
  next_.assign(static_cast<size_t>(width) + 2, 0);
}

void ErrorDiffusion::Row(const uint8_t* coverage, uint8_t* levels) {
  const int top = levels_ - 1;
  const bool leftToRight = rowIndex_ % 2 == 0;
  const int step = leftToRight ? 1 : -1;
  std::fill(next_.begin(), next_.end(), 0);
  for (int i = 0; i < width_; ++i) {
    const int x = leftToRight ? i : width_ - 1 - i;
    const int cell = x + 1;
    const int v = coverage[x];
    if (v == 0 || v == 255) {
      levels[x] = static_cast<uint8_t>(v == 0 ? 0 : top);
      continue;
    }
    const int32_t wanted = v * 16 + current_[cell];
    // Nearest level of the wanted value, in 1/16 units of coverage.
    int32_t q = (wanted * top + 255 * 8) / (255 * 16);
    q = std::clamp<int32_t>(q, 0, top);
    levels[x] = static_cast<uint8_t>(q);
    const int32_t error = wanted - levelValue_[q];
    int32_t ahead = error * 7 / 16, behind = error * 3 / 16, below = error * 5 / 16;
    int32_t belowAhead = error - ahead - behind - below;
    // At the ends of the row the shares that would leave the page go straight
    // down instead, so that no ink is lost along the page's edges.
    if (i == width_ - 1) {
      below += ahead + belowAhead;
      ahead = belowAhead = 0;
    }
    if (i == 0) {
      below += behind;
      behind = 0;
    }
    current_[cell + step] += ahead;
    next_[cell - step] += behind;
    next_[cell] += below;
    next_[cell + step] += belowAhead;
  }
  current_.swap(next_);
  ++rowIndex_;
}

void PackPixels(const uint8_t* levels, int width, int bitsPerPixel, uint8_t* out) noexcept {
  const int perByte = 8 / bitsPerPixel;
  const int bytes = PackedBytes(width, bitsPerPixel);
  for (int b = 0; b < bytes; ++b) {
    unsigned value = 0;
    for (int k = 0; k < perByte; ++k) {
      const int x = b * perByte + k;
      const unsigned pixel = x < width ? levels[x] : 0u;
      value |= pixel << (8 - bitsPerPixel * (k + 1));
    }
    out[b] = static_cast<uint8_t>(value);
  }
}

void UnpackPixels(const uint8_t* packed, int width, int bitsPerPixel, uint8_t* levels) noexcept {
  const int perByte = 8 / bitsPerPixel;
  const unsigned mask = (1u << bitsPerPixel) - 1;
  for (int x = 0; x < width; ++x) {
    const int shift = 8 - bitsPerPixel * (x % perByte + 1);
    levels[x] = static_cast<uint8_t>((packed[x / perByte] >> shift) & mask);
  }
}

}  // namespace inkband::host
