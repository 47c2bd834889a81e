// The plane configuration: a constant table that gives, for a model class,
// media, grey mode and print quality, the planes of a job: how many, how many
// bits per pixel, and how each one is packed before compression.
#pragma once

#include <cstdint>

namespace inkband {

// Packing kind of a plane.
enum PlaneKind : int16_t {
  kPlaneUnpacked = 0,
  kPlaneFiveLevel = 1,
  kPlaneSixLevel = 2,
};

// A plane descriptor: bits 0-15 levels, 16-20 bits per pixel, 21 packed flag,
// 24-31 must be 0. 0 marks an empty slot.
using PlaneConfigEntry = uint32_t;

inline constexpr int kPlaneSlots = 9;
inline constexpr uint16_t kInvalidDescriptor = 0xff6c;

// The media code of each media index and the quality code of each quality
// index. A code not listed behaves like media index 0 (code 0); every
// quality code but 0, 5, 10 and 15 behaves like the last, 20.
inline constexpr int16_t kMediaCodes[] = {0, 28, 16, 26, 29, 22, 7, 27, 18, 1, 8, 31, 32, 33};
inline constexpr int16_t kQualityCodes[] = {0, 5, 10, 15, 20};

// Key derivation.
int16_t ConfigModelClass(int16_t modelCode) noexcept;
int16_t ConfigMediaIndex(int16_t mediaCode) noexcept;
int16_t ConfigGreyFlag(int16_t greyMode) noexcept;
int16_t ConfigQualityIndex(int16_t qualityCode) noexcept;

// Lookups; each answers kInvalidDescriptor for an invalid descriptor.
uint16_t ConfigPlaneCount(int16_t modelClass, int16_t media, int16_t grey,
                          int16_t quality) noexcept;
uint16_t ConfigBitsPerPixel(int16_t modelClass, int16_t media, int16_t grey, int16_t quality,
                            int16_t slot) noexcept;
uint16_t ConfigPlaneKind(int16_t modelClass, int16_t media, int16_t grey, int16_t quality,
                         int16_t slot) noexcept;

// The descriptor of one slot, and the number of levels it gives (0 for an
// empty slot): hosts use these to halftone each plane to its levels.
PlaneConfigEntry ConfigDescriptor(int16_t modelClass, int16_t media, int16_t grey, int16_t quality,
                                  int16_t slot) noexcept;
uint16_t ConfigLevels(PlaneConfigEntry entry) noexcept;

}  // namespace inkband
