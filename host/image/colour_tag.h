// What an image file says about the colour space of its samples: an
// embedded ICC profile (PNG iCCP, JPEG APP2 "ICC_PROFILE" segments), PNG's
// sRGB chunk, or PNG's gAMA and cHRM chunks. An untagged image is taken to
// be sRGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inkband::host {

struct Chromaticities {
  double whiteX, whiteY, redX, redY, greenX, greenY, blueX, blueY;
};

struct ColourTag {
  std::vector<uint8_t> iccProfile;  // empty if none
  bool srgb = false;
  double gamma = 0;  // PNG gAMA: sample = linear ^ gamma; 0 if none
  bool hasChromaticities = false;
  Chromaticities chromaticities{};
  // Why a profile the file carries could not be taken (its segments
  // incomplete, too large); empty when nothing was wrong.
  std::string problem;

  bool tagged() const noexcept { return !iccProfile.empty() || srgb || gamma > 0; }
};

}  // namespace inkband::host
