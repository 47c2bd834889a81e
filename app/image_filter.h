// PNG and JPEG documents, read with inkband's own image readers rather than
// PAPPL's: PAPPL 1.3.1's PNG filter loops for ever on a damaged file, and
// these readers hand rows over one at a time within fixed size limits. The
// image is turned and scaled onto the job's sheet as orientation-requested
// and print-scaling ask (page_placement.h); its own size is its pixels at
// the pixel density it records.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace inkband::app {

// Whether a document's first bytes are what its format says (image/png,
// image/jpeg, application/pdf); others are not checked here.
bool LooksLikeFormat(const std::string& format, const uint8_t* head, size_t size) noexcept;
// The same for a file; false when it cannot be read.
bool FileLooksLikeFormat(const std::string& format, const char* path);

// papplSystemAddMIMEFilter callback for image/png and image/jpeg.
bool PrintImage(pappl_job_t* job, pappl_device_t* device, void* data);

// papplSystemSetMIMECallback callback: the format of a document from its
// first bytes (PDF, PNG, JPEG, PWG and Apple raster, the printer's stream),
// application/octet-stream for anything else, so that text or noise is
// refused with a clear message instead of PAPPL's bare "Job aborted.".
const char* DocumentFormatOf(const unsigned char* header, size_t size, void* data);

// papplSystemAddMIMEFilter callback for application/octet-stream: PAPPL
// gives a document that format when its first bytes are none it knows,
// whatever the client claimed. The job stops with a message that says so.
bool RefuseUnknownFormat(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace inkband::app
