// PDF documents: Ghostscript renders each page at the job's resolution into
// raw PGM or PPM rows on a pipe (host/document), and the rows go through the
// same RasterJob as a client's raster. Each page is placed as
// orientation-requested and print-scaling ask (page_placement.h), its own
// size read first from the page tree (pdf_page_tree.h), or from
// Ghostscript's page information when the tree is not plain: Ghostscript renders
// it at the placed size (and turns an oblong page onto an upright canvas a
// quarter anticlockwise itself), the application turns what Ghostscript
// cannot. Pages of one size and placement share one Ghostscript run. A
// cancelled job stops Ghostscript.
#pragma once

#include <pappl/pappl.h>

#include <string>
#include <vector>

namespace inkband::app {

// A page's size in points as Ghostscript renders it: its MediaBox, sides
// swapped when its Rotate is a quarter turn.
struct PdfPageSize {
  double width = 0;
  double height = 0;
};

// The pages of Ghostscript's -dPDFINFO report, in page order; empty when it
// names none.
std::vector<PdfPageSize> PdfPageSizesOf(const std::string& info);

// papplSystemAddMIMEFilter callback for application/pdf.
bool PrintPdf(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace inkband::app
