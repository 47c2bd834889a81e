#include "print/ink_separation.h"

#include <algorithm>

namespace inkband::host {

InkSeparator::InkSeparator(const JobLayout& layout, bool greyOnly, bool fillSeventh)
    : planeCount_(layout.planeCount),
      kOnly_(greyOnly || layout.planeCount < 4),
      lightInks_(layout.planeCount >= 6),
      red_(layout.planeCount >= 7 && fillSeventh) {
  for (int p = 0; p < planeCount_; ++p) {
    const char ink = layout.planes[p].ink;
    used_[p] = kOnly_ ? ink == 'K' : (ink != 'R' || red_);
  }
}

namespace {

struct Cmyk {
  int c, m, y, k;
};

// Darkness of a colour for K-only printing: 255 minus its luminance.
int Darkness(int r, int g, int b) { return 255 - (299 * r + 587 * g + 114 * b + 500) / 1000; }

Cmyk FromRgb(int r, int g, int b) {
  const int c = 255 - r, m = 255 - g, y = 255 - b;
  const int k = std::min({c, m, y});
  if (k == 255) return {0, 0, 0, 255};
  const int rest = 255 - k;
  return {((c - k) * 255 + rest / 2) / rest, ((m - k) * 255 + rest / 2) / rest,
          ((y - k) * 255 + rest / 2) / rest, k};
}

// Splits a coverage into dark and light ink with dark + light / 3 = v.
void SplitLight(int v, uint8_t& dark, uint8_t& light) {
  if (v <= kLightInkDensity) {
    dark = 0;
    light = static_cast<uint8_t>(v * 255 / kLightInkDensity);
  } else {
    const int d =
        ((v - kLightInkDensity) * 255 + (255 - kLightInkDensity) / 2) / (255 - kLightInkDensity);
    dark = static_cast<uint8_t>(d);
    light = static_cast<uint8_t>(255 - d);
  }
}

}  // namespace

void InkSeparator::Separate(const uint8_t* row, PixelFormat format, int width,
                            uint8_t* const* coverage) const {
  const int channels = Channels(format);
  for (int x = 0; x < width; ++x) {
    const uint8_t* px = row + static_cast<size_t>(x) * channels;
    Cmyk ink{0, 0, 0, 0};
    if (format == PixelFormat::kGrey) {
      ink.k = 255 - px[0];
    } else if (format == PixelFormat::kRgb) {
      ink = kOnly_ ? Cmyk{0, 0, 0, Darkness(px[0], px[1], px[2])} : FromRgb(px[0], px[1], px[2]);
    } else if (kOnly_) {
      // The RGB the CMYK inks would give on paper, then its darkness.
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

}  // namespace inkband::host
