// One page of a document printed where PlacePage puts it: rows of the page,
// already turned and scaled to the placement's size, laid on a sheet of
// paper at the placement's corner, what falls off the sheet cut, and the
// sheet's rows handed to the raster job (which crops the margins).
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "document/pnm_pages.h"
#include "image/image_rows.h"
#include "page_placement.h"
#include "raster_job.h"

namespace inkband::app {

// False with the reason in why; a cancelled job ends the page early (the
// caller asks papplJobIsCanceled). Throws HostError when the rows do.
bool PrintPlacedPage(pappl_job_t* job, RasterJob& raster, host::ImageRows& rows,
                     const PagePlacement& placed, const SheetRaster& sheet,
                     const host::PrintableArea& area, std::string& why);

// The current page of a Ghostscript page stream as image rows (so that it
// can be turned like an image); a stream that ends inside the page throws
// HostError.
class PnmPageRows final : public host::ImageRows {
 public:
  explicit PnmPageRows(host::PnmPages& pages);

 private:
  const uint8_t* DecodeRow(int y) override;
  const std::string& name() const noexcept override { return name_; }

  host::PnmPages& pages_;
  std::string name_ = "the rendered page";
};

}  // namespace inkband::app
