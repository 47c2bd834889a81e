// PDF documents: Ghostscript renders each page at the job's resolution and
// sheet size into raw PGM or PPM rows on a pipe (host/document), and the rows
// go through the same RasterJob as a client's raster. A cancelled job stops
// Ghostscript.
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

// papplSystemAddMIMEFilter callback for application/pdf.
bool PrintPdf(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace inkband::app
