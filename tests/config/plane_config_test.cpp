// The plane configuration against the printers' cell tables, written here as
// the rows of those tables (one string per media row, cells separated by
// '|') and expanded independently of the library's own table.
#include "config/plane_config.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace inkband {
namespace {

struct Letter {
  PlaneConfigEntry descriptor;
  uint16_t levels;
  uint16_t bitsPerPixel;
  uint16_t kind;
};

const std::map<char, Letter> kLetters = {
    {'S', {0x240006, 6, 4, kPlaneSixLevel}}, {'F', {0x240005, 5, 4, kPlaneFiveLevel}},
    {'N', {0x40009, 9, 4, kPlaneUnpacked}},  {'H', {0x40010, 16, 4, kPlaneUnpacked}},
    {'B', {0x10002, 2, 1, kPlaneUnpacked}},
};

// Rows: media index 0 to 13. Columns: quality index 0 to 4.
const std::vector<std::string> kModelClassZeroRows = {
    "SSSNSS | - | SSSS | BBBB (grey: B) | BBBB (grey: B)",
    "SSSSSSS | - | SSSSSSS | - | -",
    "SSSSSS | SSSSSS | SSSSSS | - | -",
    "SSSSHHS | SSSSSSS | - | - | -",
    "SSSSHHS | - | - | FFFFFF | -",
    "SSSSHHS | - | - | SSSSSS | -",
    "SSSNSS | - | SSSS | BBBB (grey: B) | BBBB (grey: B)",
    "SSSSHHS | - | SSSSSS | - | -",
    "- | - | SSSS | - | -",
    "- | - | SSSS | SSSS | -",
    "SSSNSS | - | SSSS | BBBB (grey: B) | BBBB (grey: B)",
    "- | - | SSSSSS | SSSSSS | -",
    "- | - | SSSSSS | SSSSSS | -",
    "SSSSHHS | - | - | FFFFFF | -",
};

const std::vector<std::string> kModelClassOneRows = {
    "SSSNSS | - | SSSS | BBBB (grey: B) | BBBB (grey: B)",
    "SSSSSS | - | SSSSSS | - | -",
    "SSSSSS | SSSSSS | SSSSSS | - | -",
    "SSSSHH | SSSSSS | - | - | -",
    "SSSSHH | - | - | - | -",
    "SSSSHH | - | SSSSSS | - | -",
    "SSSNSS | - | SSSS | BBBB (grey: B) | BBBB (grey: B)",
    "SSSSHH | SSSSSS | SSSSSS | - | -",
    "- | - | SSSS | - | -",
    "- | - | SSSS | SSSS | -",
    "SSSNSS | - | SSSS | BBBB (grey: B) | BBBB (grey: B)",
    "- | - | SSSSSS | SSSSSS | -",
    "- | - | SSSSSS | SSSSSS | -",
    "SSSSHH | SSSSSS | SSSSSS | - | -",
};

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The letters of one cell for one grey flag.
std::string CellLetters(int modelClass, int media, int grey, int quality) {
  const std::string& row =
      (modelClass == 0 ? kModelClassZeroRows : kModelClassOneRows)[static_cast<size_t>(media)];
  std::vector<std::string> cells;
  size_t from = 0;
  for (size_t bar = row.find('|');; bar = row.find('|', from)) {
    cells.push_back(
        Trim(row.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  EXPECT_EQ(cells.size(), 5u) << "row " << media << " of model class " << modelClass;
  std::string cell = cells.at(static_cast<size_t>(quality));
  if (cell == "-") return {};
  const size_t marker = cell.find(" (grey: B)");
  if (marker != std::string::npos) return grey == 1 ? "B" : cell.substr(0, marker);
  return cell;
}

TEST(PlaneConfigTable, EveryCellMatchesTheLetterTables) {
  for (int16_t modelClass = 0; modelClass < 2; ++modelClass) {
    for (int16_t media = 0; media < 14; ++media) {
      for (int16_t grey = 0; grey < 2; ++grey) {
        for (int16_t quality = 0; quality < 5; ++quality) {
          const std::string letters = CellLetters(modelClass, media, grey, quality);
          SCOPED_TRACE(::testing::Message()
                       << "class " << modelClass << " media " << media << " grey " << grey
                       << " quality " << quality << " cell '" << letters << "'");
          ASSERT_LE(letters.size(), static_cast<size_t>(kPlaneSlots));
          EXPECT_EQ(ConfigPlaneCount(modelClass, media, grey, quality), letters.size());
          for (int16_t slot = 0; slot < kPlaneSlots; ++slot) {
            const Letter expected = slot < static_cast<int16_t>(letters.size())
                                        ? kLetters.at(letters[static_cast<size_t>(slot)])
                                        : Letter{0, 0, 0, kPlaneUnpacked};
            const PlaneConfigEntry entry = ConfigDescriptor(modelClass, media, grey, quality, slot);
            EXPECT_EQ(entry, expected.descriptor) << "slot " << slot;
            EXPECT_EQ(ConfigLevels(entry), expected.levels) << "slot " << slot;
            EXPECT_EQ(ConfigBitsPerPixel(modelClass, media, grey, quality, slot),
                      expected.bitsPerPixel)
                << "slot " << slot;
            EXPECT_EQ(ConfigPlaneKind(modelClass, media, grey, quality, slot), expected.kind)
                << "slot " << slot;
          }
        }
      }
    }
  }
}

// Every 16-bit input of each key function, against the code lists.
TEST(PlaneConfigKeys, EveryInputMapsAsListed) {
  const std::map<int, int> media = {{28, 1}, {16, 2}, {26, 3}, {29, 4},  {22, 5},  {7, 6},  {27, 7},
                                    {18, 8}, {1, 9},  {8, 10}, {31, 11}, {32, 12}, {33, 13}};
  const std::map<int, int> quality = {{0, 0}, {5, 1}, {10, 2}, {15, 3}};
  for (int value = INT16_MIN; value <= INT16_MAX; ++value) {
    const auto code = static_cast<int16_t>(value);
    SCOPED_TRACE(value);
    EXPECT_EQ(ConfigModelClass(code), (value == 412 || value == 413) ? 1 : 0);
    EXPECT_EQ(ConfigMediaIndex(code), media.count(value) ? media.at(value) : 0);
    EXPECT_EQ(ConfigGreyFlag(code), value == 1 ? 1 : 0);
    EXPECT_EQ(ConfigQualityIndex(code), quality.count(value) ? quality.at(value) : 4);
    if (::testing::Test::HasFailure()) break;  // one value's trace is enough
  }
}

// From the host's codes through the key functions to the answers set-up uses.
TEST(PlaneConfigKeys, CodesSelectTheirCells) {
  struct Case {
    int16_t model, media, grey, quality;
    uint16_t count, bits;
    std::array<uint16_t, kPlaneSlots> kinds;
  };
  const Case cases[] = {
      {412, 29, 0, 0, 6, 4, {2, 2, 2, 2, 0, 0, 0, 0, 0}},
      {410, 29, 0, 15, 6, 4, {1, 1, 1, 1, 1, 1, 0, 0, 0}},
      {411, 28, 0, 0, 7, 4, {2, 2, 2, 2, 2, 2, 2, 0, 0}},
      {413, 28, 0, 0, 6, 4, {2, 2, 2, 2, 2, 2, 0, 0, 0}},
      {410, 0, 0, 0, 6, 4, {2, 2, 2, 0, 2, 2, 0, 0, 0}},
      {410, 2, 0, 20, 4, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},   // media and quality "other"
      {410, 30, 1, -1, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},  // grey half of the same cell
      {410, 7, 0, 15, 4, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {410, 7, 1, 15, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {410, 7, 2, 15, 4, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},  // grey mode 2 is colour
      {414, 28, 0, 0, 7, 4, {2, 2, 2, 2, 2, 2, 2, 0, 0}},  // unknown model: class 0
      {413, 29, 0, 10, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.model << " media " << c.media << " grey "
                                      << c.grey << " quality " << c.quality);
    const int16_t keys[] = {ConfigModelClass(c.model), ConfigMediaIndex(c.media),
                            ConfigGreyFlag(c.grey), ConfigQualityIndex(c.quality)};
    EXPECT_EQ(ConfigPlaneCount(keys[0], keys[1], keys[2], keys[3]), c.count);
    EXPECT_EQ(ConfigBitsPerPixel(keys[0], keys[1], keys[2], keys[3], 0), c.bits);
    for (int16_t slot = 0; slot < kPlaneSlots; ++slot) {
      EXPECT_EQ(ConfigPlaneKind(keys[0], keys[1], keys[2], keys[3], slot),
                c.kinds[static_cast<size_t>(slot)])
          << "slot " << slot;
    }
  }
}

// Keys that no key function makes name no cell: nothing is read outside the
// table, and set-up would refuse the answer.
TEST(PlaneConfigLookups, KeysOutsideTheTableAreRefused) {
  struct Keys {
    int16_t modelClass, media, grey, quality, slot;
    bool cellOutside;  // else only the slot is outside
  };
  const Keys cases[] = {
      {2, 0, 0, 0, 0, true},   {-1, 0, 0, 0, 0, true},  {0, 14, 0, 0, 0, true},
      {0, -1, 0, 0, 0, true},  {0, 0, 2, 0, 0, true},   {0, 0, -1, 0, 0, true},
      {0, 0, 0, 5, 0, true},   {0, 0, 0, -1, 0, true},  {INT16_MAX, INT16_MIN, 0, 0, 0, true},
      {1, 13, 1, 4, 9, false}, {0, 0, 0, 0, -1, false},
  };
  for (const Keys& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.modelClass << "/" << k.media << "/" << k.grey << "/"
                                      << k.quality << " slot " << k.slot);
    if (k.cellOutside) {
      EXPECT_EQ(ConfigPlaneCount(k.modelClass, k.media, k.grey, k.quality), kInvalidDescriptor);
    }
    EXPECT_EQ(ConfigBitsPerPixel(k.modelClass, k.media, k.grey, k.quality, k.slot),
              kInvalidDescriptor);
    EXPECT_EQ(ConfigPlaneKind(k.modelClass, k.media, k.grey, k.quality, k.slot),
              kInvalidDescriptor);
    EXPECT_EQ(ConfigDescriptor(k.modelClass, k.media, k.grey, k.quality, k.slot), 0u);
  }
}

TEST(PlaneConfigLookups, LevelsOfADescriptor) {
  struct Case {
    PlaneConfigEntry entry;
    uint16_t levels;
  };
  const Case cases[] = {
      {0, 0},          {0x240006, 6},      {0x10002, 2},
      {0x40010, 16},   {0xc0ffff, 0xffff},  // bits 22-23 are not examined
      {0x01240006, 0},                      // bits 24-31 set: invalid, no levels
  };
  for (const Case& c : cases) EXPECT_EQ(ConfigLevels(c.entry), c.levels) << std::hex << c.entry;
}

}  // namespace
}  // namespace inkband
