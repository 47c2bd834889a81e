// A CUPS raster page header through the drivers' one page check
// (print/raster_page_check.h), with what the filter takes: W, sGray, RGB or
// sRGB at 600 or 300 dpi.
#pragma once

#include <cups/raster.h>

#include "image/raster_image.h"

namespace inkband::cups_driver {

struct RasterPage {
  int width = 0;   // pixels of the whole sheet
  int height = 0;  // rows of the whole sheet
  int dpi = 0;     // 600 or 300, the same across and down
  host::PixelFormat format = host::PixelFormat::kGrey;
  unsigned bytesPerLine = 0;
};

// The page a header describes. Throws HostError with a one-line message
// saying what is wrong with the header.
RasterPage CheckPageHeader(const cups_page_header2_t& header);

}  // namespace inkband::cups_driver
