// PDF documents: Ghostscript renders each page at the job's resolution and
// sheet size into raw PGM or PPM rows on a pipe, and the rows go through the
// same RasterJob as a client's raster. A cancelled job stops Ghostscript.
#pragma once

#include <pappl/pappl.h>

#include <string>
#include <vector>

namespace inkband::app {

// The Ghostscript command line for one job: every page fitted to a sheet of
// width x height pixels at dpi, grey or RGB, to standard output.
std::vector<std::string> GhostscriptCommand(const std::string& pdfPath, int width, int height,
                                            int dpi, bool grey, unsigned firstPage,
                                            unsigned lastPage);

// papplSystemAddMIMEFilter callback for application/pdf.
bool PrintPdf(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace inkband::app
