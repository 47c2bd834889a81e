// Where a document page lands on the sheet, as orientation-requested and
// print-scaling ask:
//
//   orientation-requested  portrait as it is; landscape turned a quarter
//                          anticlockwise; reverse-landscape a quarter
//                          clockwise; reverse-portrait half a turn; none
//                          (the printer's choice) turns an oblong page a
//                          quarter anticlockwise onto an upright sheet (and
//                          an upright page onto an oblong sheet), as
//                          landscape does, and leaves the rest as it is.
//   print-scaling          fit: as large as fits the printable area; fill:
//                          as small as covers the whole sheet (the margins
//                          and what overhangs are cut); none: at its own
//                          size; auto-fit: its own size, or fit when that is
//                          larger than the sheet; auto: as auto-fit for a
//                          page with a size of its own, fit for one without
//                          (an image that records no pixel density).
//
// The page keeps its aspect ratio and is centred: on the printable area for
// fit, on the sheet otherwise (the printer's margins are the same on both
// sides, so both centres agree but for rounding).
#pragma once

#include <pappl/pappl.h>

#include "print/printable_area.h"

namespace inkband::app {

// A quarter turn's multiple, clockwise.
enum class Turn { kNone = 0, kClockwise = 1, kHalf = 2, kAnticlockwise = 3 };

struct DocumentPage {
  int width = 0;  // pixels, as stored
  int height = 0;
  // Its own size in printer dots; 0 when it has none (then pixels count as
  // dots where a size is needed).
  int ownWidth = 0;
  int ownHeight = 0;
};

struct PagePlacement {
  Turn turn = Turn::kNone;
  int width = 0;  // the turned page scaled, in sheet pixels
  int height = 0;
  int left = 0;  // its top left corner on the sheet; negative when cut
  int top = 0;
};

// The orientation a job asks for: its orientation-requested, or none (the
// printer's choice) when it names none, whatever the printer's default.
ipp_orient_t RequestedOrientation(pappl_job_t* job, const pappl_pr_options_t& options);

// The turn orientation-requested gives a page of that shape on the sheet.
Turn TurnFor(ipp_orient_t orientation, int pageWidth, int pageHeight, int sheetWidth,
             int sheetHeight) noexcept;

// Where the page lands on a sheet of sheetWidth x sheetHeight pixels with
// that printable area.
PagePlacement PlacePage(const DocumentPage& page, int sheetWidth, int sheetHeight,
                        const host::PrintableArea& area, ipp_orient_t orientation,
                        pappl_scaling_t scaling) noexcept;

// The EXIF orientation (1 to 8) of an image shown as exifOrientation says and
// then turned.
int TurnedOrientation(int exifOrientation, Turn turn) noexcept;

}  // namespace inkband::app
