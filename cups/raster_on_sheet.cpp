#include "raster_on_sheet.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/host_error.h"
#include "print/sheet_size_names.h"

namespace inkband::cups_driver {

namespace {

// Ghostscript rounds a side to whole pixels its own way; a raster within
// this many pixels of the sheet's size covers the whole sheet.
constexpr int kRoundingPixels = 2;
// PageSize is in whole points: a sheet is taken within a point of a limit.
constexpr double kPointSlack = 1.0;

double Millimetres(double points) { return points * 25.4 / 72.0; }
double PointsOf(int hundredthsMm) { return hundredthsMm * 72.0 / 2540.0; }

int Pixels(double points, int dpi) { return static_cast<int>(std::lround(points * dpi / 72.0)); }

std::string Mm(double mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", mm);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// A sheet wider or longer than the feed takes would lose what lies beyond;
// one too small to hold a printable area is refused later, by its margins.
void CheckSheet(double width, double length) {
  if (width <= PointsOf(host::kMaxSheetWidthHundredthsMm) + kPointSlack &&
      length <= PointsOf(host::kMaxSheetLengthHundredthsMm) + kPointSlack) {
    return;
  }
  throw host::HostError("a sheet of " + Mm(Millimetres(width)) + " x " + Mm(Millimetres(length)) +
                        " mm is larger than the printer takes: choose " + host::SheetSizeLabels() +
                        " or a custom size up to " + Mm(host::kMaxSheetWidthHundredthsMm / 100.0) +
                        " x " + Mm(host::kMaxSheetLengthHundredthsMm / 100.0) + " mm");
}

}  // namespace

// The sheet in points: the header's exact size (cupsPageSize) when it has
// one, else PageSize, in whole points.
void SheetPoints(const cups_page_header2_t& h, double& width, double& length) {
  const bool exact = h.cupsPageSize[0] > 0 && h.cupsPageSize[1] > 0;
  width = exact ? static_cast<double>(h.cupsPageSize[0]) : static_cast<double>(h.PageSize[0]);
  length = exact ? static_cast<double>(h.cupsPageSize[1]) : static_cast<double>(h.PageSize[1]);
}

void CheckSheetOf(const cups_page_header2_t& h) {
  double width, length;
  SheetPoints(h, width, length);
  if (width > 0 && length > 0) CheckSheet(width, length);
}

host::RasterOnSheet RasterOnSheetOf(const cups_page_header2_t& h, const RasterPage& page) {
  host::RasterOnSheet on;
  double width, length;
  SheetPoints(h, width, length);
  if (width <= 0 || length <= 0) {
    // A raster that names no sheet is the sheet.
    on.sheetWidth = page.width;
    on.sheetHeight = page.height;
    return on;
  }
  on.sheetWidth = Pixels(width, page.dpi);
  on.sheetHeight = Pixels(length, page.dpi);
  if (std::abs(page.width - on.sheetWidth) <= kRoundingPixels &&
      std::abs(page.height - on.sheetHeight) <= kRoundingPixels) {
    return on;
  }
  // The box's top is measured from the sheet's bottom edge, in the same
  // units as the sheet's length: the exact box with the exact size, the
  // whole-point box with PageSize.
  double left = 0, top = 0;
  if (h.cupsImagingBBox[2] > h.cupsImagingBBox[0] && h.cupsImagingBBox[3] > h.cupsImagingBBox[1]) {
    left = h.cupsImagingBBox[0];
    top = length - h.cupsImagingBBox[3];
  } else if (h.ImagingBoundingBox[2] > h.ImagingBoundingBox[0] &&
             h.ImagingBoundingBox[3] > h.ImagingBoundingBox[1]) {
    left = h.ImagingBoundingBox[0];
    top = static_cast<double>(h.PageSize[1]) - h.ImagingBoundingBox[3];
  }
  // A box beyond the sheet is the sender's fault; the raster then starts
  // at the sheet's corner.
  if (left < 0 || top < 0 || left >= width || top >= length) return on;
  on.left = Pixels(left, page.dpi);
  on.top = Pixels(top, page.dpi);
  return on;
}

}  // namespace inkband::cups_driver
