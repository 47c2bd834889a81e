// The host's first halftoning code, kept as the reference that the fast
// paths of host/print must match dot for dot: error diffusion as one
// division per pixel with the error carried in memory, ink separation and
// pixel packing one pixel at a time. Tests compare against it; the benchmark
// times it beside the paths the tool runs. Never linked into the tool.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/raster_image.h"
#include "print/job_settings.h"

namespace inkband::host::reference {

class ReferenceDiffusion {
 public:
  void Start(int width, int levels) {
    width_ = width;
    levels_ = std::max(levels, 2);
    rowIndex_ = 0;
    levelValue_.resize(static_cast<size_t>(levels_));
    for (int q = 0; q < levels_; ++q) {
      levelValue_[static_cast<size_t>(q)] = (q * 255 * 16 + (levels_ - 1) / 2) / (levels_ - 1);
    }
    current_.assign(static_cast<size_t>(width) + 2, 0);
    next_.assign(static_cast<size_t>(width) + 2, 0);
  }

  void Row(const uint8_t* coverage, uint8_t* levels) {
    const int top = levels_ - 1;
    const bool leftToRight = rowIndex_ % 2 == 0;
    const int step = leftToRight ? 1 : -1;
    std::fill(next_.begin(), next_.end(), 0);
    auto at = [](std::vector<int32_t>& v, int i) -> int32_t& { return v[static_cast<size_t>(i)]; };
    for (int i = 0; i < width_; ++i) {
      const int x = leftToRight ? i : width_ - 1 - i;
      const int cell = x + 1;
      const int v = coverage[x];
      if (v == 0 || v == 255) {
        levels[x] = static_cast<uint8_t>(v == 0 ? 0 : top);
        continue;
      }
      const int32_t wanted = v * 16 + at(current_, cell);
      int32_t q = (wanted * top + 255 * 8) / (255 * 16);
      q = std::clamp<int32_t>(q, 0, top);
      levels[x] = static_cast<uint8_t>(q);
      const int32_t error = wanted - levelValue_[static_cast<size_t>(q)];
      int32_t ahead = error * 7 / 16, behind = error * 3 / 16, below = error * 5 / 16;
      int32_t belowAhead = error - ahead - behind - below;
      if (i == width_ - 1) {
        below += ahead + belowAhead;
        ahead = belowAhead = 0;
      }
      if (i == 0) {
        below += behind;
        behind = 0;
      }
      at(current_, cell + step) += ahead;
      at(next_, cell - step) += behind;
      at(next_, cell) += below;
      at(next_, cell + step) += belowAhead;
    }
    current_.swap(next_);
    ++rowIndex_;
  }

 private:
  int width_ = 0;
  int levels_ = 2;
  int rowIndex_ = 0;
  std::vector<int32_t> current_, next_;
  std::vector<int32_t> levelValue_;
};

inline void ReferencePackPixels(const uint8_t* levels, int width, int bitsPerPixel, uint8_t* out) {
  const int perByte = 8 / bitsPerPixel;
  const int bytes = (width * bitsPerPixel + 7) / 8;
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

// Ink separation as first written, one pixel at a time with integer divisions.
class ReferenceSeparator {
 public:
  ReferenceSeparator(const JobLayout& layout, bool greyOnly, bool fillSeventh)
      : planeCount_(layout.planeCount),
        kOnly_(greyOnly || layout.planeCount < 4),
        lightInks_(layout.planeCount >= 6),
        red_(layout.planeCount >= 7 && fillSeventh) {
    for (int p = 0; p < planeCount_; ++p) {
      const char ink = layout.planes[static_cast<size_t>(p)].ink;
      used_[p] = kOnly_ ? ink == 'K' : (ink != 'R' || red_);
    }
  }

  bool PlaneUsed(int plane) const { return used_[plane]; }

  void Separate(const uint8_t* row, PixelFormat format, int width, uint8_t* const* coverage) const {
    const int channels = Channels(format);
    for (int x = 0; x < width; ++x) {
      const uint8_t* px = row + static_cast<size_t>(x) * static_cast<size_t>(channels);
      Cmyk ink{0, 0, 0, 0};
      if (format == PixelFormat::kGrey) {
        ink.k = 255 - px[0];
      } else if (format == PixelFormat::kRgb) {
        ink = kOnly_ ? Cmyk{0, 0, 0, Darkness(px[0], px[1], px[2])} : FromRgb(px[0], px[1], px[2]);
      } else if (kOnly_) {
        const int rest = 255 - px[3];
        ink.k = Darkness((255 - px[0]) * rest / 255, (255 - px[1]) * rest / 255,
                         (255 - px[2]) * rest / 255);
      } else {
        ink = {px[0], px[1], px[2], px[3]};
      }
      if (kOnly_) {
        for (int p = 0; p < planeCount_; ++p) coverage[p][x] = used_[p] ? uint8_t(ink.k) : 0;
        continue;
      }
      int red = 0;
      if (red_) {
        red = std::min(ink.m, ink.y);
        ink.m -= red;
        ink.y -= red;
      }
      coverage[2][x] = static_cast<uint8_t>(ink.y);
      coverage[3][x] = static_cast<uint8_t>(ink.k);
      if (lightInks_) {
        SplitLight(ink.c, coverage[0][x], coverage[4][x]);
        SplitLight(ink.m, coverage[1][x], coverage[5][x]);
      } else {
        coverage[0][x] = static_cast<uint8_t>(ink.c);
        coverage[1][x] = static_cast<uint8_t>(ink.m);
      }
      if (planeCount_ >= 7) coverage[6][x] = static_cast<uint8_t>(red);
    }
  }

 private:
  struct Cmyk {
    int c, m, y, k;
  };
  static int Darkness(int r, int g, int b) {
    return 255 - (299 * r + 587 * g + 114 * b + 500) / 1000;
  }
  static Cmyk FromRgb(int r, int g, int b) {
    const int c = 255 - r, m = 255 - g, y = 255 - b;
    const int k = std::min({c, m, y});
    if (k == 255) return {0, 0, 0, 255};
    const int rest = 255 - k;
    return {((c - k) * 255 + rest / 2) / rest, ((m - k) * 255 + rest / 2) / rest,
            ((y - k) * 255 + rest / 2) / rest, k};
  }
  static void SplitLight(int v, uint8_t& dark, uint8_t& light) {
    constexpr int kLight = 85;
    if (v <= kLight) {
      dark = 0;
      light = static_cast<uint8_t>(v * 255 / kLight);
    } else {
      const int d = ((v - kLight) * 255 + (255 - kLight) / 2) / (255 - kLight);
      dark = static_cast<uint8_t>(d);
      light = static_cast<uint8_t>(255 - d);
    }
  }

  int planeCount_;
  bool kOnly_;
  bool lightInks_;
  bool red_;
  bool used_[OUTPUT_MAX_PLANES] = {};
};

}  // namespace inkband::host::reference
