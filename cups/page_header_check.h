// The checks a CUPS raster page header passes before any of its rows is
// read: a colour space the filter separates (W, sGray, RGB, sRGB), 8 bits per
// colour, chunky order, a size within the largest sheet, bytes per line that
// agree with the width and depth (computed without overflow), a resolution
// the driver offers. Hostile headers are the usual way into raster filters.
#pragma once

#include <cups/raster.h>

#include "image/raster_image.h"

namespace inkband::cups_driver {

// The largest sheet the PPDs offer is 8.5 inches wide and, as a custom size,
// 44 inches long; a little more is accepted for sizes rounded up by the
// renderer.
inline constexpr int kMaxSheetWidthInches = 9;
inline constexpr int kMaxSheetHeightInches = 45;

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
