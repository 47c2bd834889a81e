// Sheet sizes as a user names them on a command line: one of the sizes of
// kSheetSizes (printable_area.h) by its label or PWG name, or a custom size
// in millimetres or inches.
#pragma once

#include <string>
#include <string_view>

#include "print/printable_area.h"

namespace inkband::host {

inline constexpr const SheetSize& kDefaultSheet = kSheetSizes[0];  // A4

// What the feed takes: a custom size must lie within these.
inline constexpr int kMinSheetHundredthsMm = 5000;
inline constexpr int kMaxSheetWidthHundredthsMm = 21590;    // Letter's width
inline constexpr int kMaxSheetLengthHundredthsMm = 111760;  // 44 in

// A listed size by its label or PWG name, in any case; null if none.
const SheetSize* FindSheetSizeNamed(std::string_view name) noexcept;

// A listed size, or a custom "WxHmm" / "WxHin" ("100x150mm", "8x10.5in"),
// whose label is "custom" and PWG name empty. Throws HostError saying what
// is accepted.
SheetSize ParseSheetSize(std::string_view text);

// "A4, Letter, Legal, A5, 4x6, 5x7".
std::string SheetSizeLabels();

// "A4 (210 x 297 mm)", "custom 100 x 150 mm".
std::string DescribeSheet(const SheetSize& sheet);

// The printable area of a sheet at a resolution (PrintableAreaOf on the
// sheet's size in pixels).
PrintableArea PrintableAreaOfSheet(const SheetSize& sheet, int xdpi, int ydpi,
                                   int bitsPerPixel) noexcept;

}  // namespace inkband::host
