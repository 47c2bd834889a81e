#include "job_callbacks.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "driver_catalog.h"
#include "job_request.h"
#include "page_ranges.h"
#include "raster_job.h"

namespace inkband::app {

namespace {

// The raster colour spaces the job separates, and its one resolution.
constexpr uint32_t kSheetSpaces[] = {host::kRasterSpaceW,    host::kRasterSpaceSGrey,
                                     host::kRasterSpaceK,    host::kRasterSpaceRgb,
                                     host::kRasterSpaceSRgb, host::kRasterSpaceAdobeRgb,
                                     host::kRasterSpaceCmyk};
constexpr uint32_t kResolutions[] = {kResolutionDpi};

// Written once at start-up, read by every job's thread.
std::atomic<int> halftoneThreads{0};

RasterJob* JobOf(pappl_job_t* job) { return static_cast<RasterJob*>(papplJobGetData(job)); }

// The raster callbacks serve PWG and Apple raster, which arrive once whatever
// the copies: their pages are kept to be replayed. (PDF, PNG and JPEG go
// through this application's filters, which do the same themselves.)
bool IsStreamedRaster(pappl_job_t* job) { return IsRasterFormat(papplJobGetFormat(job)); }

}  // namespace

bool IsRasterFormat(const char* format) noexcept {
  return format != nullptr &&
         (std::strcmp(format, "image/pwg-raster") == 0 || std::strcmp(format, "image/urf") == 0);
}

bool PrintsInGrey(pappl_color_mode_t mode) noexcept {
  return mode == PAPPL_COLOR_MODE_MONOCHROME || mode == PAPPL_COLOR_MODE_BI_LEVEL;
}

JobRequest RequestOf(const pappl_pr_options_t& options, int modelCode) {
  JobRequest request;
  request.modelCode = modelCode;
  if (options.media.type[0] != '\0') request.mediaType = options.media.type;
  request.printQuality = options.print_quality;
  request.monochrome = PrintsInGrey(options.print_color_mode);
  request.xdpi = options.printer_resolution[0];
  request.ydpi = options.printer_resolution[1];
  const char* code = cupsGetOption(kQualityCodeAttribute, options.num_vendor, options.vendor);
  if (code != nullptr) request.qualityCode = code;
  const char* four = cupsGetOption(kFourPlanesAttribute, options.num_vendor, options.vendor);
  request.fourPlanes = four != nullptr && std::strcmp(four, "true") == 0;
  return request;
}

void SetHalftoneThreads(int threads) noexcept {
  halftoneThreads.store(threads, std::memory_order_relaxed);
}

std::string WithoutSpoolPath(std::string message, const char* path) {
  if (path == nullptr || *path == '\0') return message;
  const std::string spooled = path;
  for (size_t at = message.find(spooled); at != std::string::npos; at = message.find(spooled, at)) {
    message.replace(at, spooled.size(), "the document");
  }
  return message;
}

pappl_jreason_t ReasonOf(const RasterJob& raster) noexcept {
  return raster.documentCut() ? PAPPL_JREASON_DOCUMENT_FORMAT_ERROR : PAPPL_JREASON_ERRORS_DETECTED;
}

void ReportJobError(pappl_job_t* job, const std::string& message, pappl_jreason_t reason) {
  const std::string shown = WithoutSpoolPath(message, papplJobGetFilename(job));
  papplJobSetMessage(job, "%s", shown.c_str());
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", shown.c_str());
  if (reason != PAPPL_JREASON_NONE) papplJobSetReasons(job, reason, PAPPL_JREASON_NONE);
}

RasterJob* OpenRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                         bool keepForCopies) {
  const std::optional<int> model =
      ModelOfDriver(papplPrinterGetDriverName(papplJobGetPrinter(job)));
  if (!model) {
    ReportJobError(job, "the printer's driver is not an inkband driver",
                   PAPPL_JREASON_ABORTED_BY_SYSTEM);
    return nullptr;
  }
  const JobDecision decision = DecideJob(RequestOf(*options, *model));
  if (!decision.accepted) {
    ReportJobError(job, decision.message, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR);
    return nullptr;
  }
  try {
    auto write = [device](const uint8_t* data, size_t size) {
      return papplDeviceWrite(device, data, size) == static_cast<ssize_t>(size);
    };
    auto raster = std::make_unique<RasterJob>(decision.settings, write, keepForCopies,
                                              halftoneThreads.load(std::memory_order_relaxed));
    papplLogJob(job, PAPPL_LOGLEVEL_INFO,
                "Printing with %d planes %s, %d bits per pixel, halftoned on %d threads",
                raster->layout().planeCount, raster->layout().Inks().c_str(),
                raster->layout().bitsPerPixel, raster->threads());
    return raster.release();
  } catch (const std::exception& e) {
    ReportJobError(job, e.what(), PAPPL_JREASON_ABORTED_BY_SYSTEM);
    return nullptr;
  }
}

bool StartJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  const bool copies = IsStreamedRaster(job) && options->copies > 1;
  RasterJob* raster = OpenRasterJob(job, options, device, copies);
  papplJobSetData(job, raster);
  return raster != nullptr;
}

bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
               unsigned page) {
  (void)device;
  RasterJob* raster = JobOf(job);
  if (raster == nullptr) return false;
  raster->CountArrivedPage();
  // A page outside page-ranges is read and dropped: with no page started,
  // the raster job ignores its rows and its end. PAPPL has counted it.
  if (!PageRangesOf(job).Contains(static_cast<int>(page))) {
    papplJobSetImpressionsCompleted(job, -1);
    return true;
  }
  const cups_page_header2_t& header = options->header;
  const host::CheckedRaster checked =
      host::CheckPageRaster(host::NumbersOfHeader(header), {kSheetSpaces, kResolutions});
  if (checked.fault != host::RasterFault::kNone) {
    // A resolution the printer lacks is the client's choice; the rest is a
    // raster that does not describe itself soundly.
    ReportJobError(job, "page raster: " + checked.message,
                   checked.fault == host::RasterFault::kResolution
                       ? PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR
                       : PAPPL_JREASON_DOCUMENT_FORMAT_ERROR);
    return false;
  }
  const SheetRaster sheet{checked.width, checked.height, checked.dpi, checked.dpi, checked.colours};
  if (!raster->StartPage(sheet)) {
    ReportJobError(job, raster->error(), PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR);
    return false;
  }
  return true;
}

bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
               const unsigned char* line) {
  (void)options;
  (void)device;
  RasterJob* raster = JobOf(job);
  // After a cancel the rest of the page is not printed; EndPage ends it.
  if (raster == nullptr || papplJobIsCanceled(job)) return false;
  raster->Row(static_cast<int>(y), line);
  return !raster->failed();
}

bool EndPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page) {
  (void)options;
  (void)device;
  (void)page;
  RasterJob* raster = JobOf(job);
  if (raster == nullptr) return false;
  // PAPPL 1.3.1 ends a page whose rows stopped coming (a cut stream, a
  // client gone) as if it were whole: the row count tells.
  if (papplJobIsCanceled(job) ? !raster->EndCanceledPage() : !raster->EndPage()) {
    ReportJobError(job, raster->error(), ReasonOf(*raster));
    return false;
  }
  return true;
}

bool EndJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)device;
  // PAPPL marks a streamed job aborted as soon as a page fails, before it
  // ends the job; papplJobIsCanceled says so.
  return EndRasterJob(job, options, papplJobIsCanceled(job));
}

bool EndRasterJob(pappl_job_t* job, pappl_pr_options_t* options, bool stopped) {
  std::unique_ptr<RasterJob> raster(JobOf(job));
  papplJobSetData(job, nullptr);
  if (!raster) return false;
  // PAPPL refuses a page header it cannot hand on (papplJobIsCanceled
  // true, document-format-error, no message) and still ends the job. (Not
  // in PAPPL's job-completed event: PAPPL holds the job's lock there, which
  // setting the message takes again.)
  const char* message = papplJobGetMessage(job);
  if (stopped && IsStreamedRaster(job) &&
      (papplJobGetReasons(job) & PAPPL_JREASON_DOCUMENT_FORMAT_ERROR) != 0 &&
      (message == nullptr || *message == '\0') && raster->error().empty()) {
    papplJobSetMessage(job, "%s",
                       "a page of the raster is of a type the printer does not take: send 8-bit "
                       "grey or sRGB (PWG raster sgray_8 or srgb_8, Apple raster W8 or SRGB24)");
  }
  const bool replay = !stopped && IsStreamedRaster(job);
  // A stream cut between two pages ends like a whole one; the page count
  // its first header announced tells.
  const int announced = papplJobGetImpressions(job);
  if (replay && raster->error().empty() && announced > raster->pagesArrived()) {
    raster->Finish(1);
    ReportJobError(job,
                   "the document is cut short: " + std::to_string(raster->pagesArrived()) +
                       " of its " + std::to_string(announced) + " pages arrived",
                   PAPPL_JREASON_DOCUMENT_FORMAT_ERROR);
    return false;
  }
  const int copies = replay ? options->copies : 1;
  const bool ok = raster->Finish(copies);
  if (!ok) {
    ReportJobError(job, raster->error(), ReasonOf(*raster));
  } else if (copies > 1) {
    papplJobSetImpressionsCompleted(job, raster->pagesPrinted() * (copies - 1));
  }
  return ok;
}

bool PrintRawStream(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)options;
  std::FILE* file = std::fopen(papplJobGetFilename(job), "rb");
  if (file == nullptr) {
    ReportJobError(job, "the document cannot be opened", PAPPL_JREASON_ABORTED_BY_SYSTEM);
    return false;
  }
  uint8_t buffer[1 << 16];
  size_t got;
  bool ok = true;
  errno = 0;
  while (ok && !papplJobIsCanceled(job) && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    ok = papplDeviceWrite(device, buffer, got) == static_cast<ssize_t>(got);
  }
  ok = ok && !std::ferror(file);
  std::fclose(file);
  if (!ok) {
    ReportJobError(job,
                   std::string("cannot send the stream to the printer: ") + std::strerror(errno),
                   PAPPL_JREASON_ERRORS_DETECTED);
  }
  return ok;
}

void IdentifyPrinter(pappl_printer_t* printer, pappl_identify_actions_t actions,
                     const char* message) {
  papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify-Printer (actions 0x%x): %s",
                  static_cast<unsigned>(actions), message != nullptr ? message : "");
}

}  // namespace inkband::app
