// The sheet sizes the printer drivers offer and the part of a sheet the
// printer inks: a quarter-inch margin on every side and at most the 8-inch
// printable width (Letter and Legal, 8.5 inches wide, leave exactly that).
// A client that renders the whole sheet (IPP, CUPS) has its rows cropped to
// this area before they reach the library.
#pragma once

#include <cstdint>

namespace inkband::host {

inline constexpr int kMarginHundredthsMm = 635;  // a quarter inch
inline constexpr int kPrintableWidthInches = 8;

struct SheetSize {
  const char* pwgName;  // the PWG self-describing name IPP uses
  const char* label;
  int widthHundredthsMm;
  int lengthHundredthsMm;
};

inline constexpr SheetSize kSheetSizes[] = {
    {"iso_a4_210x297mm", "A4", 21000, 29700},     {"na_letter_8.5x11in", "Letter", 21590, 27940},
    {"na_legal_8.5x14in", "Legal", 21590, 35560}, {"iso_a5_148x210mm", "A5", 14800, 21000},
    {"na_index-4x6_4x6in", "4x6", 10160, 15240},  {"na_5x7_5x7in", "5x7", 12700, 17780},
};

// The sheet with this PWG name, or null.
const SheetSize* FindSheetSize(const char* pwgName) noexcept;

// A rectangle of a full-sheet raster, in pixels.
struct PrintableArea {
  int left = 0;
  int top = 0;
  int width = 0;  // 0 when nothing of the sheet is printable
  int height = 0;

  bool ContainsRow(int y) const noexcept { return y >= top && y < top + height; }
  // The printable part of row y of the sheet, whose pixels have channels
  // bytes each.
  const uint8_t* Crop(const uint8_t* row, int channels) const noexcept {
    return row + static_cast<long>(left) * channels;
  }
};

// Pixels of a length in hundredths of a millimetre at a resolution, rounded.
int HundredthsMmToPixels(int hundredthsMm, int dpi) noexcept;

// The printable area of a raster covering a whole sheet of sheetWidth x
// sheetHeight pixels at xdpi x ydpi: the margins cut off, the width capped at
// the printable width and at the longest line the job takes for its bits per
// pixel (MaxLinePixels).
PrintableArea PrintableAreaOf(int sheetWidth, int sheetHeight, int xdpi, int ydpi,
                              int bitsPerPixel) noexcept;

// Where a raster stands on its sheet, in pixels: the sheet's size and the
// raster's top left corner on it (a renderer told of the margins, as
// Ghostscript is by a PPD's HWMargins, renders only the imageable area).
struct RasterOnSheet {
  int sheetWidth = 0;
  int sheetHeight = 0;
  int left = 0;
  int top = 0;
};

// The printable area of that sheet in the raster's own pixels: left and top
// are negative where the raster starts inside the printable area, and the
// area may reach past the raster's right or bottom edge; what it covers
// outside the raster is blank paper. Margins are thus cut once, from where
// the raster really stands.
PrintableArea PrintableAreaInRaster(const RasterOnSheet& raster, int xdpi, int ydpi,
                                    int bitsPerPixel) noexcept;

}  // namespace inkband::host
