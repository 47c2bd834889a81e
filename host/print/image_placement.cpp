#include "print/image_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/host_error.h"
#include "image/image_reader.h"

namespace inkband::host {

namespace {

std::string Inches(int dots, int dpi) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", static_cast<double>(dots) / dpi);
  return text;
}

std::string Size(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// How far a renderer's rounding may take a page's side from the sheet's:
// two dots, and half a point, as sizes are named in whole points (A4 is
// 595 x 842 to Ghostscript and CUPS, 595.28 x 841.89 in millimetres).
double SheetRoundingDots(int dpi) { return 2 + dpi / 144.0; }

bool Near(double dots, int side, double slack) { return std::abs(dots - side) <= slack; }

}  // namespace

Placement PlaceImage(const PlacementRequest& r) {
  if (r.width <= 0 || r.height <= 0) throw HostError(r.name + ": image has no pixels");
  if (r.area.width <= 0 || r.area.height <= 0) {
    throw HostError(r.name + ": the paper " + r.paper + " has no printable area");
  }
  double dotsX = r.width, dotsY = r.height;  // the image's size in printer dots
  std::string how;                           // how it was scaled, for messages
  switch (r.scale) {
    case ImageScale::kOneDotPerPixel:
      break;
    case ImageScale::kNatural:
      if (r.densityX <= 0 || r.densityY <= 0) {
        throw HostError(r.name +
                        ": the image records no pixel density for --natural-size (give one "
                        "with --image-dpi N)");
      }
      dotsX = r.width * r.printerDpi / r.densityX;
      dotsY = r.height * r.printerDpi / r.densityY;
      how = " at its own density";
      break;
    case ImageScale::kGiven:
      dotsX = r.width * r.printerDpi / r.givenDensity;
      dotsY = r.height * r.printerDpi / r.givenDensity;
      how = " at the density given";
      break;
    case ImageScale::kFit: {
      const double factor = std::min(static_cast<double>(r.area.width) / r.width,
                                     static_cast<double>(r.area.height) / r.height);
      dotsX = std::min(static_cast<double>(r.area.width), r.width * factor);
      dotsY = std::min(static_cast<double>(r.area.height), r.height * factor);
      break;
    }
  }
  Placement p;
  if (r.scale != ImageScale::kFit && r.sheetWidth > 0 && r.sheetHeight > 0) {
    // A scaled pixel covers several dots: its rounding counts too.
    double slack = SheetRoundingDots(r.printerDpi);
    if (r.scale != ImageScale::kOneDotPerPixel) {
      slack += std::max(dotsX / r.width, dotsY / r.height);
    }
    const bool upright = Near(dotsX, r.sheetWidth, slack) && Near(dotsY, r.sheetHeight, slack);
    const bool across = !upright && r.sheetWidth < r.sheetHeight &&
                        Near(dotsX, r.sheetHeight, slack) && Near(dotsY, r.sheetWidth, slack);
    if (upright || across) {
      p.wholeSheet = true;
      p.turned = across;
      if (across) std::swap(dotsX, dotsY);
      const int width = static_cast<int>(std::lround(dotsX));
      const int height = static_cast<int>(std::lround(dotsY));
      if (r.scale != ImageScale::kOneDotPerPixel) {
        p.scaledWidth = width;
        p.scaledHeight = height;
      }
      p.left = r.area.left;
      p.top = r.area.top;
      p.width = std::min(r.area.width, width - p.left);
      p.height = std::min(r.area.height, height - p.top);
      return p;
    }
  }
  if (r.scale != ImageScale::kOneDotPerPixel) {
    if (dotsX > kMaxImageSide || dotsY > kMaxImageSide) {
      throw HostError(r.name + ": image scaled" + how + " would be " +
                      std::to_string(static_cast<int64_t>(std::lround(dotsX))) + " x " +
                      std::to_string(static_cast<int64_t>(std::lround(dotsY))) +
                      " dots, more than " + std::to_string(kMaxImageSide) + " a side");
    }
    p.scaledWidth = std::max(1, static_cast<int>(std::lround(dotsX)));
    p.scaledHeight = std::max(1, static_cast<int>(std::lround(dotsY)));
  }
  const int width = p.scaled() ? p.scaledWidth : r.width;
  const int height = p.scaled() ? p.scaledHeight : r.height;
  if ((width > r.area.width || height > r.area.height) && !r.crop) {
    throw HostError(r.name + ": image is " + Size(r.width, r.height) + " pixels" +
                    (p.scaled() ? ", " + Size(width, height) + " dots" + how : "") + " (" +
                    Inches(width, r.printerDpi) + " x " + Inches(height, r.printerDpi) + " in at " +
                    std::to_string(r.printerDpi) + " dpi), larger than the printable area of " +
                    r.paper + ": " + Size(r.area.width, r.area.height) + " dots (" +
                    Inches(r.area.width, r.printerDpi) + " x " +
                    Inches(r.area.height, r.printerDpi) +
                    " in); use --fit to scale it or --crop to cut it");
  }
  p.width = std::min(width, r.area.width);
  p.height = std::min(height, r.area.height);
  return p;
}

}  // namespace inkband::host
