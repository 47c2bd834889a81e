// PAPPL's raster callbacks for the inkband drivers. Each is a thin layer over
// DecideJob and RasterJob: it reads the job's options, hands the rows on and
// reports what went wrong in the job's message and log.
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "job_request.h"

namespace inkband::app {

class RasterJob;

// Whether a document format is PWG or Apple raster, which PAPPL prints as
// the client sends it.
bool IsRasterFormat(const char* format) noexcept;

// The printer's command stream as a document format. Every document filter
// converts to it, which also puts them ahead of PAPPL's built-in ones.
inline constexpr const char* kStreamFormat = "application/vnd.inkband-stream";

bool StartJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
               unsigned page);
bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
               const unsigned char* line);
bool EndPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool EndJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
// EndJob for a job that stopped (cancelled, or a page failed: no copies are
// replayed, nothing more is checked) or not. A raster job whose page PAPPL
// refused before the driver saw it (16-bit, say) gets a message saying so
// here, instead of a bare "Job aborted.".
bool EndRasterJob(pappl_job_t* job, pappl_pr_options_t* options, bool stopped);
// Raw jobs in the printer's own command stream (kStreamFormat) go to the
// device unchanged.
bool PrintRawStream(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
void IdentifyPrinter(pappl_printer_t* printer, pappl_identify_actions_t actions,
                     const char* message);

// Whether a print-color-mode prints with black ink alone. The printer offers
// monochrome; bi-level, should PAPPL hand it over, is grey too.
bool PrintsInGrey(pappl_color_mode_t mode) noexcept;
// The job's IPP choices as PAPPL parsed them.
JobRequest RequestOf(const pappl_pr_options_t& options, int modelCode);

// Opens the job's RasterJob for these options (also used by the PDF
// filter, which then replays copies itself: keepForCopies). Null after
// telling the client why, in job-state-message.
RasterJob* OpenRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                         bool keepForCopies);
// The job-state-reason for a RasterJob's failure: a cut document is the
// document's fault, anything else the printer's.
pappl_jreason_t ReasonOf(const RasterJob& raster) noexcept;
// The halftoning threads of every job (the server's -o halftone-threads=N;
// 0, the default: one per core, at most one per inked plane). Set before
// the server takes jobs.
void SetHalftoneThreads(int threads) noexcept;
inline constexpr const char* kHalftoneThreadsOption = "halftone-threads";

// Tells the client why the job stopped: job-state-message and the log,
// with the document's spool path, should the message hold it, replaced by
// "the document" (readers of the message know no spool).
void ReportJobError(pappl_job_t* job, const std::string& message, pappl_jreason_t reason);

// The message with every occurrence of path replaced by "the document".
std::string WithoutSpoolPath(std::string message, const char* path);

}  // namespace inkband::app
