/*
 * Prints a spooled raster file through the driver's callbacks: the first header sets up the
 * options and starts the job, then each page is checked, started, written line by line and ended,
 * and reading the next header decides whether another page follows. One header variable is reused,
 * and the options are rebuilt from it for each page. The steps share the stream's position, so
 * rows that are not printed must still be read before the next header. Once StartJob has
 * succeeded, each path leads through EndRasterJob.
 */
#include "raster_file_filter.h"

#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "job_callbacks.h"

namespace inkband::app {

namespace {

struct OptionsDeleter {
  void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};
using Options = std::unique_ptr<pappl_pr_options_t, OptionsDeleter>;

struct RasterCloser {
  void operator()(cups_raster_t* raster) const { cupsRasterClose(raster); }
};

// cupsRasterClose leaves the descriptor open, so it needs an owner of its own. In PrintRasterFile
// this one is declared before the raster stream and is therefore destroyed after it.
struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd >= 0) close(fd);
  }
};

// More than 8 bits a pixel asks for colour options; 1-bit and 8-bit pages do not.
Options OptionsFor(pappl_job_t* job, const cups_page_header2_t& header) {
  return Options(papplJobCreatePrintOptions(job, static_cast<unsigned>(papplJobGetImpressions(job)),
                                            header.cupsBitsPerPixel > 8));
}

// A page header PAPPL would refuse for a streamed document: the reason, or
// none. EndRasterJob then words the message.
pappl_jreason_t RefusalOf(const cups_page_header2_t& header, pappl_printer_t* printer) {
  // Adding 7 rounds a row up to whole bytes: 2481 pixels of 1 bit need 2488 / 8 = 311 bytes, and
  // 2480 pixels of 24 bits need 7440.
  if (header.cupsWidth == 0 || header.cupsHeight == 0 ||
      (header.cupsBitsPerColor != 1 && header.cupsBitsPerColor != 8) ||
      header.cupsColorOrder != CUPS_ORDER_CHUNKED ||
      header.cupsBytesPerLine != (header.cupsWidth * header.cupsBitsPerPixel + 7) / 8) {
    return PAPPL_JREASON_DOCUMENT_FORMAT_ERROR;
  }
  pappl_pr_driver_data_t driver;
  papplPrinterGetDriverData(printer, &driver);
  if (header.cupsBitsPerPixel > 8 && (driver.color_supported & PAPPL_COLOR_MODE_COLOR) == 0) {
    return PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR;
  }
  return PAPPL_JREASON_NONE;
}

// Prints one page whose header has been read; false when the job must stop.
bool PrintPage(pappl_job_t* job, cups_raster_t* raster, const cups_page_header2_t& header,
               pappl_pr_options_t& options, pappl_device_t* device, unsigned page) {
  // The printer's own header is 8 or 24 bits a pixel: the document's rows
  // go to the driver as they are, under the document's header.
  if (options.header.cupsBitsPerPixel >= 8 && header.cupsBitsPerPixel >= 8) {
    options.header = header;
  }
  if (!StartPage(job, &options, device, page)) return false;
  // Rows are read at the document's length but handed on under the options' header, so the buffer
  // has room for the longer of the two.
  const unsigned width = std::max(options.header.cupsBytesPerLine, header.cupsBytesPerLine);
  // Bytes that the document's rows do not reach keep this first value, which is paper: 0 is no ink
  // in K, 255 is white otherwise.
  const bool black = options.header.cupsColorSpace == CUPS_CSPACE_K;
  std::vector<unsigned char> pixels(width, black ? 0x00 : 0xff);
  unsigned y = 0;
  for (; !papplJobIsCanceled(job) && y < header.cupsHeight && y < options.header.cupsHeight; ++y) {
    // Zero bytes mean that the document ends inside the page; y then stays below its height and
    // the branch for dropped rows is taken.
    if (cupsRasterReadPixels(raster, pixels.data(), header.cupsBytesPerLine) == 0) break;
    WriteLine(job, &options, device, y, pixels.data());
  }
  if (!papplJobIsCanceled(job) && y < header.cupsHeight) {
    // Rows beyond the printer's sheet (or past the end of a cut document)
    // are read and dropped.
    for (; y < header.cupsHeight; ++y) {
      cupsRasterReadPixels(raster, pixels.data(), header.cupsBytesPerLine);
    }
  } else {
    // A page shorter than the sheet is padded with white.
    const bool inkless =
        header.cupsColorSpace == CUPS_CSPACE_K || header.cupsColorSpace == CUPS_CSPACE_CMYK;
    std::fill(pixels.begin(), pixels.begin() + header.cupsBytesPerLine, inkless ? 0x00 : 0xff);
    // A cancelled page comes here too, and its remaining lines go out blank up to the sheet's
    // height before the page is ended.
    for (; y < options.header.cupsHeight; ++y) WriteLine(job, &options, device, y, pixels.data());
  }
  return EndPage(job, &options, device, page);
}

}  // namespace

bool PrintRasterFile(pappl_job_t* job, pappl_device_t* device, void* data) {
  (void)data;
  const char* path = papplJobGetFilename(job);
  const FileCloser file{path != nullptr ? open(path, O_RDONLY | O_CLOEXEC) : -1};
  if (file.fd < 0) {
    ReportJobError(job, "the document cannot be opened", PAPPL_JREASON_ABORTED_BY_SYSTEM);
    return false;
  }
  const std::unique_ptr<cups_raster_t, RasterCloser> raster(
      cupsRasterOpen(file.fd, CUPS_RASTER_READ));
  cups_page_header2_t header;
  if (!raster || !cupsRasterReadHeader2(raster.get(), &header)) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The document is not PWG or Apple raster: %s",
                cupsLastErrorString());
    return false;
  }
  const unsigned announced = header.cupsInteger[CUPS_RASTER_PWG_TotalPageCount];
  // A count of 0 means that the header does not tell; the pages counted by the loop are then set
  // as the total at the end.
  if (announced > 0) papplJobSetImpressions(job, static_cast<int>(announced));
  Options options = OptionsFor(job, header);
  if (!options || !StartJob(job, options.get(), device)) return false;
  pappl_printer_t* printer = papplJobGetPrinter(job);
  bool ok = true;
  unsigned page = 0;
  do {
    if (papplJobIsCanceled(job)) break;
    ++page;
    papplJobSetImpressionsCompleted(job, 1);
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Page %u raster data is %ux%ux%u", page, header.cupsWidth,
                header.cupsHeight, header.cupsBitsPerPixel);
    papplSystemAddEvent(papplPrinterGetSystem(printer), printer, job, PAPPL_EVENT_JOB_PROGRESS,
                        nullptr);
    // Pages may differ in size or depth, and PrintPage may have put the document's header into the
    // previous options, so each page starts from new ones.
    options = OptionsFor(job, header);
    const pappl_jreason_t refusal = RefusalOf(header, printer);
    if (refusal != PAPPL_JREASON_NONE) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Page %u: raster data the printer cannot take", page);
      papplJobSetReasons(job, refusal, PAPPL_JREASON_NONE);
      ok = false;
      break;
    }
    if (!options || !PrintPage(job, raster.get(), header, *options, device, page)) {
      ok = false;
      break;
    }
  } while (cupsRasterReadHeader2(raster.get(), &header));
  // Making the options may have failed for the last page, which leaves the pointer empty; the job
  // was started and must still be ended, so they are tried once more.
  if (!options) options = OptionsFor(job, header);
  if (!EndRasterJob(job, options.get(), !ok || papplJobIsCanceled(job))) return false;
  if (ok && announced == 0) papplJobSetImpressions(job, static_cast<int>(page));
  // A cancelled job ends as PAPPL marks it, canceled.
  return ok || papplJobIsCanceled(job);
}

}  // namespace inkband::app
