#include "print/printable_area.h"

#include <algorithm>
#include <cstring>

#include "print/print_pipeline.h"

namespace inkband::host {

const SheetSize* FindSheetSize(const char* pwgName) noexcept {
  if (pwgName == nullptr) return nullptr;
  for (const SheetSize& size : kSheetSizes) {
    if (std::strcmp(size.pwgName, pwgName) == 0) return &size;
  }
  return nullptr;
}

int HundredthsMmToPixels(int hundredthsMm, int dpi) noexcept {
  return static_cast<int>((static_cast<long long>(hundredthsMm) * dpi + 1270) / 2540);
}

PrintableArea PrintableAreaOf(int sheetWidth, int sheetHeight, int xdpi, int ydpi,
                              int bitsPerPixel) noexcept {
  PrintableArea area;
  if (sheetWidth <= 0 || sheetHeight <= 0 || xdpi <= 0 || ydpi <= 0) return area;
  const int marginX = HundredthsMmToPixels(kMarginHundredthsMm, xdpi);
  const int marginY = HundredthsMmToPixels(kMarginHundredthsMm, ydpi);
  const int width = std::min(
      {sheetWidth - 2 * marginX, kPrintableWidthInches * xdpi, MaxLinePixels(bitsPerPixel)});
  const int height = sheetHeight - 2 * marginY;
  if (width <= 0 || height <= 0) return area;
  area.left = marginX;
  area.top = marginY;
  area.width = width;
  area.height = height;
  return area;
}

PrintableArea PrintableAreaInRaster(const RasterOnSheet& raster, int xdpi, int ydpi,
                                    int bitsPerPixel) noexcept {
  PrintableArea area =
      PrintableAreaOf(raster.sheetWidth, raster.sheetHeight, xdpi, ydpi, bitsPerPixel);
  if (area.width <= 0) return area;
  area.left -= raster.left;
  area.top -= raster.top;
  return area;
}

}  // namespace inkband::host
