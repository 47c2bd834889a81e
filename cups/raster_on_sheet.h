// Where a CUPS raster page stands on its sheet, from its header: the sheet
// is cupsPageSize (else PageSize, in whole points), and the raster's corner
// on it is the imaging bounding box's top left corner (cupsImagingBBox, else
// ImagingBoundingBox).
// Ghostscript told of the PPD's HWMargins renders only that box; a raster
// as large as the sheet, or one whose header names no box, starts at the
// sheet's corner. A sheet wider or longer than the feed takes is refused.
#pragma once

#include <cups/raster.h>

#include "page_header_check.h"
#include "print/printable_area.h"

namespace inkband::cups_driver {

// Throws HostError naming the sizes the printer takes when the header's
// sheet is wider or longer than the feed takes. Checked before the raster's
// own size, which follows from the sheet.
void CheckSheetOf(const cups_page_header2_t& header);

host::RasterOnSheet RasterOnSheetOf(const cups_page_header2_t& header, const RasterPage& page);

}  // namespace inkband::cups_driver
