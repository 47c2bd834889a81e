#include "page_header_check.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "base/host_error.h"

namespace inkband::cups_driver {

namespace {

using host::HostError;
using host::PixelFormat;

std::string Num(unsigned long long value) { return std::to_string(value); }

// The header's enum fields hold whatever the sender wrote; loading a value
// outside the enum's range as the enum is undefined, so they are read as
// the unsigned 32-bit words they are on the wire.
template <typename Enum>
uint32_t Word(const Enum& field) {
  static_assert(sizeof(Enum) == sizeof(uint32_t));
  uint32_t value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

}  // namespace

RasterPage CheckPageHeader(const cups_page_header2_t& h) {
  RasterPage page;
  const uint32_t space = Word(h.cupsColorSpace);
  const uint32_t order = Word(h.cupsColorOrder);
  switch (space) {
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_SW:
      page.format = PixelFormat::kGrey;
      break;
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_SRGB:
      page.format = PixelFormat::kRgb;
      break;
    default:
      throw HostError("colour space " + Num(space) +
                      " is not one the filter prints (W, sGray, RGB or sRGB: choose the "
                      "Grayscale or Color colour model)");
  }
  if (h.cupsBitsPerColor != 8) {
    throw HostError(Num(h.cupsBitsPerColor) + " bits per colour: the filter takes 8");
  }
  if (order != CUPS_ORDER_CHUNKED) {
    throw HostError("colour order " + Num(order) + ": the filter takes chunky pixels");
  }
  const unsigned channels = static_cast<unsigned>(host::Channels(page.format));
  if (h.cupsBitsPerPixel != 8 * channels) {
    throw HostError(Num(h.cupsBitsPerPixel) + " bits per pixel for " + Num(channels) +
                    " colour(s) of 8 bits");
  }
  if (h.HWResolution[0] != h.HWResolution[1] ||
      (h.HWResolution[0] != 600 && h.HWResolution[0] != 300)) {
    throw HostError("resolution " + Num(h.HWResolution[0]) + "x" + Num(h.HWResolution[1]) +
                    " dpi: choose 600 or 300 dpi");
  }
  page.dpi = static_cast<int>(h.HWResolution[0]);
  const unsigned long long maxWidth = static_cast<unsigned long long>(kMaxSheetWidthInches) *
                                      static_cast<unsigned long long>(page.dpi);
  const unsigned long long maxHeight = static_cast<unsigned long long>(kMaxSheetHeightInches) *
                                       static_cast<unsigned long long>(page.dpi);
  if (h.cupsWidth == 0 || h.cupsHeight == 0) {
    throw HostError("the page is " + Num(h.cupsWidth) + "x" + Num(h.cupsHeight) +
                    " pixels: nothing to print");
  }
  if (h.cupsWidth > maxWidth || h.cupsHeight > maxHeight) {
    throw HostError("the page is " + Num(h.cupsWidth) + "x" + Num(h.cupsHeight) +
                    " pixels, larger than a " + Num(kMaxSheetWidthInches) + "x" +
                    Num(kMaxSheetHeightInches) + " inch sheet at " + Num(h.HWResolution[0]) +
                    " dpi");
  }
  // 64-bit arithmetic: width times bits per pixel overflows 32 bits for
  // hostile widths, and a wrapped product would let a short row buffer pass.
  const unsigned long long rowBytes =
      (static_cast<unsigned long long>(h.cupsWidth) * h.cupsBitsPerPixel + 7) / 8;
  if (rowBytes != h.cupsBytesPerLine) {
    throw HostError(Num(h.cupsBytesPerLine) + " bytes per line for " + Num(h.cupsWidth) +
                    " pixels of " + Num(h.cupsBitsPerPixel) +
                    " bits: the header contradicts "
                    "itself (" +
                    Num(rowBytes) + " expected)");
  }
  page.width = static_cast<int>(h.cupsWidth);
  page.height = static_cast<int>(h.cupsHeight);
  page.bytesPerLine = h.cupsBytesPerLine;
  return page;
}

}  // namespace inkband::cups_driver
