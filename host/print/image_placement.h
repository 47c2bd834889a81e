// Where an image's pixels land on the sheet: how many printer dots it takes
// across and down, and how much of it is printed.
//
// The printer prints at the job's resolution. By default one image pixel is
// one dot; kNatural prints the image at the pixel density it records, and
// kGiven at a density the user names, both scaled to the printer's dots;
// kFit scales it to fill the printable area, keeping its aspect ratio. An
// image still larger than the printable area is refused, unless crop is set:
// then its part at the top left that fits is printed.
//
// An image that is the sheet (its size in dots, unless fitted, within a
// renderer's rounding of the sheet's size at the printer's resolution, as
// Ghostscript renders a page) prints as the sheet: its margins are cut away
// and every pixel stays where it stands on the sheet. A landscape sheet on a
// portrait sheet of the same size is first turned 90 degrees
// anticlockwise, its top along the sheet's left edge, as CUPS and
// Ghostscript turn a landscape page.
#pragma once

#include <string>

#include "print/printable_area.h"

namespace inkband::host {

enum class ImageScale { kOneDotPerPixel, kNatural, kGiven, kFit };

struct PlacementRequest {
  std::string name;  // the image's name, for messages
  int width = 0;     // the image, in pixels
  int height = 0;
  double densityX = 0;  // pixels per inch it records (0: none)
  double densityY = 0;
  ImageScale scale = ImageScale::kOneDotPerPixel;
  double givenDensity = 0;  // kGiven's pixels per inch
  bool crop = false;
  int printerDpi = 600;
  PrintableArea area;
  int sheetWidth = 0;  // the sheet at printerDpi, in dots (0: no sheet test)
  int sheetHeight = 0;
  std::string paper;  // "A4 (210 x 297 mm)", for messages
};

struct Placement {
  int scaledWidth = 0;  // the image scaled to printer dots
  int scaledHeight = 0;
  int width = 0;  // of those, what is printed: at most the printable area
  int height = 0;
  int left = 0;  // where the printed part starts in the (turned, scaled) image
  int top = 0;
  bool wholeSheet = false;  // the image is the sheet
  bool turned = false;      // turned anticlockwise first (scaled sizes are after turning)
  bool scaled() const noexcept { return scaledWidth > 0; }
};

// Throws HostError "NAME: problem": an image larger than the printable area
// (with both sizes, in dots and in inches), kNatural for an image that
// records no density, a scaled size beyond 65535 dots a side.
Placement PlaceImage(const PlacementRequest& request);

}  // namespace inkband::host
