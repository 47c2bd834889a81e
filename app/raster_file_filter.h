// PWG and Apple raster documents that waited in the spool. PAPPL 1.3.1
// prints a raster document only while it arrives and refuses it with
// server-error-busy when another job has the printer; the server spools
// such a document instead (job_start.cpp), and this filter prints it later
// the way PAPPL prints a streamed one: page by page through the driver's
// raster callbacks, with PAPPL's checks of each page header, so that a
// document prints the same whether it waited or not.
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

// papplSystemAddMIMEFilter callback for image/pwg-raster and image/urf.
bool PrintRasterFile(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace inkband::app
