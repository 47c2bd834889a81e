#include "config/plane_config.h"

#include <array>
#include <iterator>
#include <string_view>

namespace inkband {
namespace {

inline constexpr int kModelClasses = 2;
inline constexpr int kMediaIndices = 14;
inline constexpr int kGreyFlags = 2;
inline constexpr int kQualityIndices = 5;
static_assert(std::size(kMediaCodes) == kMediaIndices);
static_assert(std::size(kQualityCodes) == kQualityIndices);
inline constexpr int kTableEntries =
    kModelClasses * kMediaIndices * kGreyFlags * kQualityIndices * kPlaneSlots;
static_assert(kTableEntries == 2520);

inline constexpr PlaneConfigEntry kLevelsMask = 0xffff;
inline constexpr int kBitsShift = 16;
inline constexpr PlaneConfigEntry kBitsMask = 0x1f;
inline constexpr PlaneConfigEntry kPackedFlag = 1u << 21;
inline constexpr PlaneConfigEntry kInvalidBits = 0xff000000u;

// The five descriptors the printers use, each written as one letter below.
constexpr PlaneConfigEntry LetterDescriptor(char letter) {
  switch (letter) {
    case 'S':
      return 0x240006;  // six levels, 4 bits per pixel, packed into dot codes
    case 'F':
      return 0x240005;  // five levels, 4 bits per pixel, packed into dot codes
    case 'N':
      return 0x040009;  // nine levels, 4 bits per pixel, sent unpacked
    case 'H':
      return 0x040010;  // sixteen levels, 4 bits per pixel, sent unpacked
    case 'B':
      return 0x010002;  // two levels, 1 bit per pixel, sent unpacked
    default:
      return kInvalidBits;  // a typing error; caught by the checks below
  }
}

// One row of cells per media index, one cell per quality index. A cell lists
// the letters of its slots 0, 1, 2 ... in order, later slots empty; "-" is a
// cell without planes. "BBBB/B" is a cell whose grey half differs: four
// 1-bit planes in colour, a single one in grey. Every other cell is the same
// in both grey halves.
using CellRow = std::array<std::string_view, kQualityIndices>;

// Quality index:    0 (code 0)  1 (code 5)  2 (code 10) 3 (code 15) 4 (other)
inline constexpr CellRow kModelClassZero[kMediaIndices] = {
    {"SSSNSS", "-", "SSSS", "BBBB/B", "BBBB/B"},  // 0: any other media code
    {"SSSSSSS", "-", "SSSSSSS", "-", "-"},        // 1: media code 28
    {"SSSSSS", "SSSSSS", "SSSSSS", "-", "-"},     // 2: 16
    {"SSSSHHS", "SSSSSSS", "-", "-", "-"},        // 3: 26
    {"SSSSHHS", "-", "-", "FFFFFF", "-"},         // 4: 29
    {"SSSSHHS", "-", "-", "SSSSSS", "-"},         // 5: 22
    {"SSSNSS", "-", "SSSS", "BBBB/B", "BBBB/B"},  // 6: 7
    {"SSSSHHS", "-", "SSSSSS", "-", "-"},         // 7: 27
    {"-", "-", "SSSS", "-", "-"},                 // 8: 18
    {"-", "-", "SSSS", "SSSS", "-"},              // 9: 1
    {"SSSNSS", "-", "SSSS", "BBBB/B", "BBBB/B"},  // 10: 8
    {"-", "-", "SSSSSS", "SSSSSS", "-"},          // 11: 31
    {"-", "-", "SSSSSS", "SSSSSS", "-"},          // 12: 32
    {"SSSSHHS", "-", "-", "FFFFFF", "-"},         // 13: 33
};

inline constexpr CellRow kModelClassOne[kMediaIndices] = {
    {"SSSNSS", "-", "SSSS", "BBBB/B", "BBBB/B"},  // 0: any other media code
    {"SSSSSS", "-", "SSSSSS", "-", "-"},          // 1: 28
    {"SSSSSS", "SSSSSS", "SSSSSS", "-", "-"},     // 2: 16
    {"SSSSHH", "SSSSSS", "-", "-", "-"},          // 3: 26
    {"SSSSHH", "-", "-", "-", "-"},               // 4: 29
    {"SSSSHH", "-", "SSSSSS", "-", "-"},          // 5: 22
    {"SSSNSS", "-", "SSSS", "BBBB/B", "BBBB/B"},  // 6: 7
    {"SSSSHH", "SSSSSS", "SSSSSS", "-", "-"},     // 7: 27
    {"-", "-", "SSSS", "-", "-"},                 // 8: 18
    {"-", "-", "SSSS", "SSSS", "-"},              // 9: 1
    {"SSSNSS", "-", "SSSS", "BBBB/B", "BBBB/B"},  // 10: 8
    {"-", "-", "SSSSSS", "SSSSSS", "-"},          // 11: 31
    {"-", "-", "SSSSSS", "SSSSSS", "-"},          // 12: 32
    {"SSSSHH", "SSSSSS", "SSSSSS", "-", "-"},     // 13: 33
};

// Callers pass keys inside the table, so the index is never negative.
constexpr size_t CellStart(int modelClass, int media, int grey, int quality) {
  return static_cast<size_t>(
      (((modelClass * kMediaIndices + media) * kGreyFlags + grey) * kQualityIndices + quality) *
      kPlaneSlots);
}

// The letters of one grey half of a written cell.
constexpr std::string_view CellHalf(std::string_view cell, int grey) {
  if (cell == "-") return {};
  const size_t split = cell.find('/');
  if (split == std::string_view::npos) return cell;
  return grey == 0 ? cell.substr(0, split) : cell.substr(split + 1);
}

using Table = std::array<PlaneConfigEntry, kTableEntries>;

constexpr Table BuildTable() {
  Table table{};
  for (int modelClass = 0; modelClass < kModelClasses; ++modelClass) {
    const CellRow* rows = modelClass == 0 ? kModelClassZero : kModelClassOne;
    for (int media = 0; media < kMediaIndices; ++media) {
      for (int grey = 0; grey < kGreyFlags; ++grey) {
        for (int quality = 0; quality < kQualityIndices; ++quality) {
          const std::string_view letters =
              CellHalf(rows[media][static_cast<size_t>(quality)], grey);
          const size_t start = CellStart(modelClass, media, grey, quality);
          for (size_t slot = 0; slot < letters.size() && slot < kPlaneSlots; ++slot) {
            table[start + slot] = LetterDescriptor(letters[slot]);
          }
          // More letters than slots: a typing error, rejected by the checks below.
          if (letters.size() > kPlaneSlots) table[start] = kInvalidBits;
        }
      }
    }
  }
  return table;
}

// Index: 1260 x model class + 90 x media index + 45 x grey flag + 9 x quality
// index + plane slot.
static constexpr Table kPlaneConfigTable = BuildTable();

constexpr PlaneConfigEntry BitsOf(PlaneConfigEntry entry) {
  return (entry >> kBitsShift) & kBitsMask;
}

// Set-up relies on these properties of every cell: planes fill slots 0 to
// n - 1 without a gap, share one bits-per-pixel value, n is 0, 1, 4, 6 or 7
// (7 only in model class 0), and no descriptor is invalid.
constexpr bool CellsAsSetUpExpects() {
  for (size_t cell = 0; cell < kTableEntries / kPlaneSlots; ++cell) {
    const size_t start = cell * kPlaneSlots;
    const size_t modelClass = start / CellStart(1, 0, 0, 0);
    size_t count = 0;
    for (size_t slot = 0; slot < kPlaneSlots; ++slot) {
      const PlaneConfigEntry entry = kPlaneConfigTable[start + slot];
      if ((entry & kInvalidBits) != 0) return false;
      if (entry == 0) continue;
      if (slot != count) return false;
      if (BitsOf(entry) != BitsOf(kPlaneConfigTable[start])) return false;
      ++count;
    }
    if (count != 0 && count != 1 && count != 4 && count != 6 && count != 7) return false;
    if (count == 7 && modelClass != 0) return false;
  }
  return true;
}
static_assert(CellsAsSetUpExpects());

bool KeysInTable(int16_t modelClass, int16_t media, int16_t grey, int16_t quality) {
  return modelClass >= 0 && modelClass < kModelClasses && media >= 0 && media < kMediaIndices &&
         grey >= 0 && grey < kGreyFlags && quality >= 0 && quality < kQualityIndices;
}

bool SlotInCell(int16_t slot) { return slot >= 0 && slot < kPlaneSlots; }

bool Invalid(PlaneConfigEntry entry) { return (entry & kInvalidBits) != 0; }

// The descriptor of one slot, or null for keys or a slot outside the table.
const PlaneConfigEntry* SlotEntry(int16_t modelClass, int16_t media, int16_t grey, int16_t quality,
                                  int16_t slot) {
  if (!KeysInTable(modelClass, media, grey, quality) || !SlotInCell(slot)) return nullptr;
  return &kPlaneConfigTable[CellStart(modelClass, media, grey, quality) +
                            static_cast<size_t>(slot)];
}

}  // namespace

int16_t ConfigModelClass(int16_t modelCode) noexcept {
  return (modelCode == 412 || modelCode == 413) ? 1 : 0;
}

int16_t ConfigMediaIndex(int16_t mediaCode) noexcept {
  for (int16_t index = 1; index < kMediaIndices; ++index) {
    if (kMediaCodes[index] == mediaCode) return index;
  }
  return 0;
}

int16_t ConfigGreyFlag(int16_t greyMode) noexcept { return greyMode == 1 ? 1 : 0; }

int16_t ConfigQualityIndex(int16_t qualityCode) noexcept {
  for (int16_t index = 0; index < kQualityIndices - 1; ++index) {
    if (kQualityCodes[index] == qualityCode) return index;
  }
  return kQualityIndices - 1;
}

// The key functions only make keys inside the table. A key from anywhere else
// names no cell: the descriptor lookup answers an empty slot and the three
// set-up lookups answer kInvalidDescriptor, which set-up refuses.
PlaneConfigEntry ConfigDescriptor(int16_t modelClass, int16_t media, int16_t grey, int16_t quality,
                                  int16_t slot) noexcept {
  const PlaneConfigEntry* entry = SlotEntry(modelClass, media, grey, quality, slot);
  return entry == nullptr ? 0 : *entry;
}

uint16_t ConfigLevels(PlaneConfigEntry entry) noexcept {
  if (Invalid(entry)) return 0;
  return static_cast<uint16_t>(entry & kLevelsMask);
}

uint16_t ConfigPlaneCount(int16_t modelClass, int16_t media, int16_t grey,
                          int16_t quality) noexcept {
  if (!KeysInTable(modelClass, media, grey, quality)) return kInvalidDescriptor;
  const size_t start = CellStart(modelClass, media, grey, quality);
  uint16_t count = 0;
  for (size_t slot = 0; slot < kPlaneSlots; ++slot) {
    const PlaneConfigEntry entry = kPlaneConfigTable[start + slot];
    if (Invalid(entry)) return kInvalidDescriptor;
    if (entry != 0) ++count;
  }
  return count;
}

uint16_t ConfigBitsPerPixel(int16_t modelClass, int16_t media, int16_t grey, int16_t quality,
                            int16_t slot) noexcept {
  const PlaneConfigEntry* found = SlotEntry(modelClass, media, grey, quality, slot);
  if (found == nullptr || Invalid(*found)) return kInvalidDescriptor;
  const PlaneConfigEntry entry = *found;
  return static_cast<uint16_t>(BitsOf(entry));
}

uint16_t ConfigPlaneKind(int16_t modelClass, int16_t media, int16_t grey, int16_t quality,
                         int16_t slot) noexcept {
  const PlaneConfigEntry* found = SlotEntry(modelClass, media, grey, quality, slot);
  if (found == nullptr || Invalid(*found)) return kInvalidDescriptor;
  const PlaneConfigEntry entry = *found;
  if ((entry & kPackedFlag) == 0 || BitsOf(entry) != 4) return kPlaneUnpacked;
  switch (entry & kLevelsMask) {
    case 5:
      return kPlaneFiveLevel;
    case 6:
      return kPlaneSixLevel;
    default:
      return kPlaneUnpacked;
  }
}

}  // namespace inkband
