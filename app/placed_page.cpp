#include "placed_page.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/host_error.h"

namespace inkband::app {

bool PrintPlacedPage(pappl_job_t* job, RasterJob& raster, host::ImageRows& rows,
                     const PagePlacement& placed, const SheetRaster& sheet,
                     const host::PrintableArea& area, std::string& why) {
  const auto channels = static_cast<size_t>(host::Channels(rows.format()));
  // The columns of the page that land on the sheet.
  const int firstColumn = std::max(0, -placed.left);
  const int endColumn = std::min(placed.width, sheet.width - placed.left);
  // Paper: 255 for grey and RGB, no ink for CMYK.
  const uint8_t paper = rows.format() == host::PixelFormat::kCmyk ? 0 : 255;
  std::vector<uint8_t> row(static_cast<size_t>(sheet.width) * channels, paper);
  if (!raster.StartPage(sheet)) {
    why = raster.error();
    return false;
  }
  // Rows above the sheet's top edge are read and dropped; rows below the
  // printable area are not read at all.
  for (int y = placed.top; y < 0 && y < placed.top + placed.height; ++y) rows.NextRow();
  for (int y = 0; y < area.top + area.height && !raster.failed(); ++y) {
    if (y % 64 == 0 && papplJobIsCanceled(job)) break;
    const int iy = y - placed.top;
    if (iy >= 0 && iy < placed.height) {
      const uint8_t* pixels = rows.NextRow();
      if (endColumn > firstColumn) {
        std::memcpy(row.data() + static_cast<size_t>(placed.left + firstColumn) * channels,
                    pixels + static_cast<size_t>(firstColumn) * channels,
                    static_cast<size_t>(endColumn - firstColumn) * channels);
      }
    } else if (iy == placed.height) {
      std::fill(row.begin(), row.end(), paper);
    }
    raster.Row(y, row.data());
  }
  if (papplJobIsCanceled(job) ? !raster.EndCanceledPage() : !raster.EndPage()) {
    why = raster.error();
    return false;
  }
  return true;
}

PnmPageRows::PnmPageRows(host::PnmPages& pages) : pages_(pages) {
  SetShape(pages.width(), pages.height(),
           pages.channels() == 3 ? host::PixelFormat::kRgb : host::PixelFormat::kGrey);
}

const uint8_t* PnmPageRows::DecodeRow(int) {
  const uint8_t* row = pages_.NextRow();
  if (row == nullptr) throw host::HostError(pages_.error());
  return row;
}

}  // namespace inkband::app
