#include "pdf_filter.h"

#include <memory>

#include "document/ghostscript_renderer.h"
#include "document/pnm_pages.h"
#include "image_filter.h"
#include "job_callbacks.h"
#include "page_ranges.h"
#include "raster_job.h"

namespace inkband::app {

namespace {

struct OptionsDeleter {
  void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};

// How many rows pass between two looks at the job's cancel flag.
constexpr int kCancelCheckRows = 64;

}  // namespace

bool PrintPdf(pappl_job_t* job, pappl_device_t* device, void* data) {
  (void)data;
  if (!FileLooksLikeFormat("application/pdf", papplJobGetFilename(job))) {
    ReportJobError(job, "the document is not a PDF file (it does not start with %PDF-)",
                   PAPPL_JREASON_DOCUMENT_FORMAT_ERROR);
    return false;
  }
  std::unique_ptr<pappl_pr_options_t, OptionsDeleter> options(
      papplJobCreatePrintOptions(job, 0, true));
  if (!options) {
    ReportJobError(job, "out of memory", PAPPL_JREASON_ABORTED_BY_SYSTEM);
    return false;
  }
  std::unique_ptr<RasterJob> raster(OpenRasterJob(job, options.get(), device, true));
  if (!raster) return false;

  const cups_page_header2_t& header = options->header;
  const bool grey = options->print_color_mode == PAPPL_COLOR_MODE_MONOCHROME ||
                    options->print_color_mode == PAPPL_COLOR_MODE_BI_LEVEL;
  const int dpi = static_cast<int>(header.HWResolution[0]);
  host::GhostscriptRenderer renderer(host::GhostscriptCommand(
      papplJobGetFilename(job), static_cast<int>(header.cupsWidth),
      static_cast<int>(header.cupsHeight), dpi, grey, 1, 0, PageRangesOf(job).PageList()));
  if (!renderer.error().empty()) {
    ReportJobError(job, renderer.error(), PAPPL_JREASON_ABORTED_BY_SYSTEM);
    raster->Finish(1);
    return false;
  }

  host::PnmPages pages(renderer.pages());
  bool canceled = false;
  while (!canceled && !raster->failed() && pages.NextPage()) {
    SheetRaster sheet{pages.width(), pages.height(), dpi, dpi,
                      pages.channels() == 3 ? SheetColors::kRgb : SheetColors::kWhite};
    if (!raster->StartPage(sheet)) break;
    for (int y = 0; y < sheet.height; ++y) {
      if (y % kCancelCheckRows == 0 && papplJobIsCanceled(job)) {
        canceled = true;
        break;
      }
      const uint8_t* row = pages.NextRow();
      if (row == nullptr) break;
      raster->Row(y, row);
    }
    if (raster->EndPage()) papplJobSetImpressionsCompleted(job, 1);
  }

  if (canceled || raster->failed()) {
    renderer.Stop();
    raster->Finish(1);
    if (canceled) return true;  // PAPPL marks the job canceled
    ReportJobError(job, raster->error(), PAPPL_JREASON_ERRORS_DETECTED);
    return false;
  }
  // Draining the pipe above lets Ghostscript finish; then its status counts.
  const bool rendered = renderer.Wait() && pages.error().empty();
  if (!rendered || raster->pagesPrinted() == 0) {
    raster->Finish(1);
    std::string why = renderer.Message();
    if (why.empty()) why = pages.error();
    ReportJobError(job,
                   "the document could not be rendered as PDF" + (why.empty() ? "" : ": " + why),
                   PAPPL_JREASON_DOCUMENT_FORMAT_ERROR);
    return false;
  }
  papplJobSetImpressions(job, raster->pagesPrinted() * options->copies);
  const bool ok = raster->Finish(options->copies);
  if (!ok) {
    ReportJobError(job, raster->error(), PAPPL_JREASON_ERRORS_DETECTED);
    return false;
  }
  if (options->copies > 1) {
    papplJobSetImpressionsCompleted(job, raster->pagesPrinted() * (options->copies - 1));
  }
  return true;
}

}  // namespace inkband::app
