#include "print/raster_page_check.h"

#include <algorithm>

#include "print/sheet_size_names.h"

namespace inkband::host {

namespace {

constexpr unsigned kHundredthsMmPerInch = 2540;
static_assert(kMaxRasterWidthInches * kHundredthsMmPerInch >= kMaxSheetWidthHundredthsMm);
static_assert(kMaxRasterHeightInches * kHundredthsMmPerInch >= kMaxSheetLengthHundredthsMm);

std::string Num(uint64_t value) { return std::to_string(value); }

struct SpaceLayout {
  uint32_t space;
  const char* name;
  RasterColours colours;
  unsigned channels;
};

constexpr SpaceLayout kLayouts[] = {
    {kRasterSpaceW, "W", RasterColours::kWhite, 1},
    {kRasterSpaceSGrey, "sGray", RasterColours::kWhite, 1},
    {kRasterSpaceK, "K", RasterColours::kBlack, 1},
    {kRasterSpaceRgb, "RGB", RasterColours::kRgb, 3},
    {kRasterSpaceSRgb, "sRGB", RasterColours::kRgb, 3},
    {kRasterSpaceAdobeRgb, "AdobeRGB", RasterColours::kRgb, 3},
    {kRasterSpaceCmyk, "CMYK", RasterColours::kCmyk, 4},
};

const SpaceLayout* LayoutOf(uint32_t space) {
  for (const SpaceLayout& layout : kLayouts) {
    if (layout.space == space) return &layout;
  }
  return nullptr;
}

// "W, sGray, RGB or sRGB"; "600 or 300".
template <typename Name>
std::string Choices(std::span<const uint32_t> values, Name name) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += i + 1 == values.size() ? " or " : ", ";
    out += name(values[i]);
  }
  return out;
}

bool Takes(std::span<const uint32_t> values, uint32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

CheckedRaster Fault(RasterFault fault, std::string message) {
  CheckedRaster out;
  out.fault = fault;
  out.message = std::move(message);
  return out;
}

}  // namespace

CheckedRaster CheckPageRaster(const RasterHeaderNumbers& h, const RasterRules& rules) {
  const SpaceLayout* layout = LayoutOf(h.colourSpace);
  if (layout == nullptr || !Takes(rules.colourSpaces, h.colourSpace)) {
    return Fault(RasterFault::kColourSpace,
                 "colour space " + Num(h.colourSpace) + " is not one the printer takes (" +
                     Choices(rules.colourSpaces,
                             [](uint32_t space) {
                               const SpaceLayout* named = LayoutOf(space);
                               return named != nullptr ? std::string(named->name) : Num(space);
                             }) +
                     ")");
  }
  if (h.bitsPerColor != 8) {
    return Fault(RasterFault::kDepth,
                 Num(h.bitsPerColor) + " bits per colour: the printer takes 8");
  }
  if (h.colourOrder != kRasterOrderChunky) {
    return Fault(RasterFault::kColourOrder,
                 "colour order " + Num(h.colourOrder) + ": the printer takes chunky pixels");
  }
  // Rows are read as bytesPerLine bytes but used as width x channels: bits
  // per pixel that disagree with the colour space would have the separation
  // read past the row.
  if (h.bitsPerPixel != 8 * layout->channels) {
    return Fault(RasterFault::kDepth, Num(h.bitsPerPixel) + " bits per pixel for " +
                                          Num(layout->channels) + " colour(s) of 8 bits");
  }
  if (h.xdpi != h.ydpi || !Takes(rules.resolutions, h.xdpi)) {
    return Fault(RasterFault::kResolution,
                 "resolution " + Num(h.xdpi) + "x" + Num(h.ydpi) + " dpi: choose " +
                     Choices(rules.resolutions, [](uint32_t dpi) { return Num(dpi); }) + " dpi");
  }
  if (h.width == 0 || h.height == 0) {
    return Fault(RasterFault::kEmpty,
                 "the page is " + Num(h.width) + "x" + Num(h.height) + " pixels: nothing to print");
  }
  const uint64_t maxWidth = uint64_t{kMaxRasterWidthInches} * h.xdpi;
  const uint64_t maxHeight = uint64_t{kMaxRasterHeightInches} * h.ydpi;
  if (h.width > maxWidth || h.height > maxHeight) {
    return Fault(RasterFault::kTooLarge,
                 "the page is " + Num(h.width) + "x" + Num(h.height) + " pixels, larger than a " +
                     Num(kMaxRasterWidthInches) + "x" + Num(kMaxRasterHeightInches) +
                     " inch sheet at " + Num(h.xdpi) + " dpi");
  }
  const uint64_t rowBytes = (uint64_t{h.width} * h.bitsPerPixel + 7) / 8;
  if (rowBytes != h.bytesPerLine) {
    return Fault(RasterFault::kBytesPerLine,
                 Num(h.bytesPerLine) + " bytes per line for " + Num(h.width) + " pixels of " +
                     Num(h.bitsPerPixel) + " bits: the header contradicts itself (" +
                     Num(rowBytes) + " expected)");
  }
  CheckedRaster out;
  out.width = static_cast<int>(h.width);
  out.height = static_cast<int>(h.height);
  out.dpi = static_cast<int>(h.xdpi);
  out.colours = layout->colours;
  out.bytesPerLine = h.bytesPerLine;
  return out;
}

}  // namespace inkband::host
