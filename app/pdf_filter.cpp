#include "pdf_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "document/ghostscript_renderer.h"
#include "document/pnm_pages.h"
#include "image/oriented_rows.h"
#include "image_filter.h"
#include "job_callbacks.h"
#include "page_placement.h"
#include "page_ranges.h"
#include "pdf_page_tree.h"
#include "placed_page.h"
#include "raster_job.h"

namespace inkband::app {

namespace {

struct OptionsDeleter {
  void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};

}  // namespace

std::vector<PdfPageSize> PdfPageSizesOf(const std::string& info) {
  std::vector<PdfPageSize> out;
  size_t at = 0;
  while (at < info.size()) {
    size_t end = info.find('\n', at);
    if (end == std::string::npos) end = info.size();
    const std::string line = info.substr(at, end - at);
    at = end + 1;
    int number = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(line.c_str(), "Page %d MediaBox: [%lf %lf %lf %lf]", &number, &x0, &y0, &x1,
                    &y1) != 5 ||
        number != static_cast<int>(out.size()) + 1) {
      continue;
    }
    PdfPageSize size{std::abs(x1 - x0), std::abs(y1 - y0)};
    const size_t rotate = line.find("Rotate = ");
    const int quarter = rotate == std::string::npos ? 0 : std::atoi(line.c_str() + rotate + 9) / 90;
    if (quarter % 2 != 0) std::swap(size.width, size.height);
    out.push_back(size);
  }
  return out;
}

namespace {

// Pages Ghostscript renders in one run: consecutive pages of one canvas and
// placement.
struct PageRun {
  int first = 0, last = 0;  // page numbers
  int canvasWidth = 0, canvasHeight = 0;
  Turn ownTurn = Turn::kNone;  // what the application turns after Ghostscript
  PagePlacement placed;
};

std::vector<PageRun> PlanRuns(const std::vector<PdfPageSize>& sizes, const PageRanges& ranges,
                              int dpi, int sheetWidth, int sheetHeight,
                              const host::PrintableArea& area, ipp_orient_t orientation,
                              pappl_scaling_t scaling) {
  std::vector<PageRun> runs;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    if (!ranges.Contains(number)) continue;
    DocumentPage page;
    page.width = page.ownWidth =
        std::max(1, static_cast<int>(std::lround(sizes[i].width * dpi / 72)));
    page.height = page.ownHeight =
        std::max(1, static_cast<int>(std::lround(sizes[i].height * dpi / 72)));
    PageRun run;
    run.first = run.last = number;
    run.placed = PlacePage(page, sheetWidth, sheetHeight, area, orientation, scaling);
    run.canvasWidth = run.placed.width;
    run.canvasHeight = run.placed.height;
    const bool quarter =
        run.placed.turn == Turn::kClockwise || run.placed.turn == Turn::kAnticlockwise;
    // Fitting an oblong page onto an upright canvas, Ghostscript turns it a
    // quarter anticlockwise; any other turn is the application's, from an
    // unturned canvas.
    const bool byGhostscript =
        run.placed.turn == Turn::kAnticlockwise && run.placed.width != run.placed.height;
    if (run.placed.turn != Turn::kNone && !byGhostscript) {
      run.ownTurn = run.placed.turn;
      if (quarter) std::swap(run.canvasWidth, run.canvasHeight);
    }
    PageRun* last = runs.empty() ? nullptr : &runs.back();
    if (last != nullptr && last->last + 1 == number && last->canvasWidth == run.canvasWidth &&
        last->canvasHeight == run.canvasHeight && last->ownTurn == run.ownTurn &&
        last->placed.left == run.placed.left && last->placed.top == run.placed.top) {
      last->last = number;
    } else {
      runs.push_back(run);
    }
  }
  return runs;
}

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
  std::unique_ptr<RasterJob> raster(OpenRasterJob(job, options.get(), device, options->copies > 1));
  if (!raster) return false;

  const cups_page_header2_t& header = options->header;
  const bool grey = PrintsInGrey(options->print_color_mode);
  const int dpi = static_cast<int>(header.HWResolution[0]);
  const std::string path = papplJobGetFilename(job);
  auto renderError = [&](const std::string& why) {
    raster->Finish(1);
    ReportJobError(job,
                   "the document could not be rendered as PDF" + (why.empty() ? "" : ": " + why),
                   PAPPL_JREASON_DOCUMENT_FORMAT_ERROR);
    return false;
  };

  // Each page's own size first: from the page tree when it is plain, else
  // from Ghostscript's own report (a run of its own, some 60 ms).
  std::vector<PdfPageSize> sizes;
  if (std::optional<std::vector<PdfPageSize>> fromTree = PdfPageSizesFromPageTree(path); fromTree) {
    sizes = std::move(*fromTree);
  } else {
    host::GhostscriptRenderer info(
        {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNODISPLAY", "-dPDFINFO", "-f", path});
    if (!info.error().empty()) {
      ReportJobError(job, info.error(), PAPPL_JREASON_ABORTED_BY_SYSTEM);
      raster->Finish(1);
      return false;
    }
    const bool read = info.Wait();
    sizes = PdfPageSizesOf(info.Messages());
    if (!read || sizes.empty()) return renderError(info.Message());
  }
  SheetRaster sheet{static_cast<int>(header.cupsWidth), static_cast<int>(header.cupsHeight), dpi,
                    dpi, grey ? SheetColors::kWhite : SheetColors::kRgb};
  const host::PrintableArea area =
      host::PrintableAreaOf(sheet.width, sheet.height, dpi, dpi, raster->layout().bitsPerPixel);
  const std::vector<PageRun> runs =
      PlanRuns(sizes, PageRangesOf(job), dpi, sheet.width, sheet.height, area,
               RequestedOrientation(job, *options), options->print_scaling);
  if (runs.empty()) {
    return renderError("page-ranges names none of its " + std::to_string(sizes.size()) + " pages");
  }

  for (const PageRun& run : runs) {
    host::GhostscriptRenderer renderer(host::GhostscriptCommand(
        path, run.canvasWidth, run.canvasHeight, dpi, grey, static_cast<unsigned>(run.first),
        static_cast<unsigned>(run.last)));
    if (!renderer.error().empty()) {
      ReportJobError(job, renderer.error(), PAPPL_JREASON_ABORTED_BY_SYSTEM);
      raster->Finish(1);
      return false;
    }
    host::PnmPages pages(renderer.pages());
    std::string why;
    bool printed = true;
    while (printed && !papplJobIsCanceled(job) && pages.NextPage()) {
      try {
        PnmPageRows rows(pages);
        std::unique_ptr<host::ImageRows> turned;
        host::ImageRows& shown = host::Orient(rows, TurnedOrientation(1, run.ownTurn), turned);
        printed = PrintPlacedPage(job, *raster, shown, run.placed, sheet, area, why);
      } catch (const std::exception& e) {
        raster->EndPage();
        printed = false;
        why = e.what();
      }
      if (printed) papplJobSetImpressionsCompleted(job, 1);
    }
    if (papplJobIsCanceled(job) || raster->failed()) {
      renderer.Stop();
      raster->Finish(1);
      if (papplJobIsCanceled(job)) return true;  // PAPPL marks the job canceled
      ReportJobError(job, raster->error(), ReasonOf(*raster));
      return false;
    }
    // Draining the pipe above lets Ghostscript finish; then its status counts.
    const bool rendered = renderer.Wait() && printed && pages.error().empty();
    if (!rendered) {
      const std::string message = renderer.Message();
      return renderError(!message.empty() ? message : !why.empty() ? why : pages.error());
    }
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
