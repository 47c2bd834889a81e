#include "page_header_check.h"

#include <cstdint>

#include "base/host_error.h"
#include "print/raster_page_check.h"

namespace inkband::cups_driver {

namespace {

// The colour spaces the filter separates, and the resolutions the PPDs offer.
constexpr uint32_t kSpaces[] = {host::kRasterSpaceW, host::kRasterSpaceSGrey, host::kRasterSpaceRgb,
                                host::kRasterSpaceSRgb};
constexpr uint32_t kResolutions[] = {600, 300};

// The check names the spaces by their numbers on the wire, which are libcups'.
static_assert(host::kRasterSpaceW == CUPS_CSPACE_W && host::kRasterSpaceRgb == CUPS_CSPACE_RGB &&
              host::kRasterSpaceK == CUPS_CSPACE_K && host::kRasterSpaceCmyk == CUPS_CSPACE_CMYK &&
              host::kRasterSpaceSGrey == CUPS_CSPACE_SW &&
              host::kRasterSpaceSRgb == CUPS_CSPACE_SRGB &&
              host::kRasterSpaceAdobeRgb == CUPS_CSPACE_ADOBERGB &&
              host::kRasterOrderChunky == CUPS_ORDER_CHUNKED);

}  // namespace

RasterPage CheckPageHeader(const cups_page_header2_t& h) {
  const host::CheckedRaster checked =
      host::CheckPageRaster(host::NumbersOfHeader(h), {kSpaces, kResolutions});
  switch (checked.fault) {
    case host::RasterFault::kNone:
      break;
    case host::RasterFault::kColourSpace:
      throw host::HostError(checked.message + ": choose the Grayscale or Color colour model");
    default:
      throw host::HostError(checked.message);
  }
  RasterPage page;
  page.width = checked.width;
  page.height = checked.height;
  page.dpi = checked.dpi;
  page.format = checked.colours == host::RasterColours::kRgb ? host::PixelFormat::kRgb
                                                             : host::PixelFormat::kGrey;
  page.bytesPerLine = checked.bytesPerLine;
  return page;
}

}  // namespace inkband::cups_driver
