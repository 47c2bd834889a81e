// The format of a job: what the settings that matter and the model code make
// of it. Library set-up, the colour-list writer, the host's job description
// and the inspector all take their job rules from here: the model range, the
// media and quality codes, the planes with their packing, levels, bits per
// pixel and inks, the four-plane override, the band height and the mode.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/plane_config.h"

namespace inkband {

inline constexpr int16_t kFirstModelCode = 410;
inline constexpr int16_t kLastModelCode = 413;
constexpr bool IsModelCode(int32_t code) noexcept {
  return code >= kFirstModelCode && code <= kLastModelCode;
}

// No job has more planes than the host's line record holds.
inline constexpr int kMaxPlanes = 7;

// The colour list that announces a job of planeCount planes: the ink letter
// of each plane in order. Counts without a list of their own are announced
// as black alone. Always a string literal, so data() is null-terminated.
constexpr std::string_view ColourList(int planeCount) noexcept {
  switch (planeCount) {
    case 4:
      return "CMYK";
    case 6:
      return "CMYKcm";
    case 7:
      return "CMYKcmR";
    default:
      return "K";
  }
}

// Band height: 8 lines in form-feed mode or at a band resolution of 300,
// 16 otherwise.
constexpr int16_t BandHeightOf(int16_t sequenceMode, int16_t bandResolution) noexcept {
  return (sequenceMode == 1 || bandResolution == 300) ? 8 : 16;
}

// Print resolution in dots per inch, across and down: the printer prints at
// its band resolution, 300 when that field says 300 and 600 otherwise.
constexpr int16_t PrintResolutionOf(int16_t bandResolution) noexcept {
  return bandResolution == 300 ? 300 : 600;
}

// The interpreted fields of a settings record that decide the format, and the
// model code; every value as the record holds it.
struct JobFormatInput {
  int16_t modelCode;
  int16_t mediaCode;
  int16_t greyMode;
  int16_t qualityCode;
  int16_t bandResolution;
  int16_t sequenceMode;
  int16_t fourPlaneOverride;
};

// Why a job has no format.
enum class JobFormatFault : uint8_t {
  kNone = 0,
  kModelCode,     // outside 410-413
  kNoPlanes,      // the table cell of the keys is empty (or not usable)
  kBitsPerPixel,  // the cell's planes are not 1, 2 or 4 bits per pixel
};

struct PlaneFormat {
  int16_t kind;     // PlaneKind; filled for all nine slots, the library keeps them all
  uint16_t levels;  // a pixel takes levels 0 to levels - 1; 0 beyond planeCount
  char ink;         // colour-list letter; 0 beyond planeCount
};

struct JobFormat {
  JobFormatFault fault;
  int16_t modelClass;  // the table keys of the input
  int16_t mediaIndex;
  int16_t greyFlag;
  int16_t qualityIndex;
  int16_t planeCount;
  int16_t bitsPerPixel;  // the same for every plane
  int16_t pixelShift;    // log2 of the pixels per byte: 3, 2 or 1
  int16_t bandHeight;    // 8 or 16
  int16_t dpi;           // 300 or 600
  int16_t sequenceMode;  // 0: pages end with OutputFlush; 1: with OutputFormFeed
  PlaneFormat planes[kPlaneSlots];
};

// The format of a job. fault says why there is none; the keys, the band
// height, the resolution and the mode are filled whatever the fault.
JobFormat FormatJob(const JobFormatInput& input) noexcept;

}  // namespace inkband
