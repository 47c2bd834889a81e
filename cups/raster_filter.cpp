#include "raster_filter.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "base/host_error.h"
#include "config/job_format.h"
#include "header_settings.h"
#include "page_header_check.h"
#include "print/print_choices.h"
#include "print/printable_area.h"
#include "raster_on_sheet.h"

namespace inkband::cups_driver {

void StderrMessages::Line(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

namespace {

// A version 3 page header is this many bytes on the wire.
constexpr size_t kHeaderBytes = 1796;

// Blank paper in every colour space the filter takes (W, sGray, RGB, sRGB).
constexpr uint8_t kPaper = 0xff;

bool Stopped(const volatile std::sig_atomic_t* stop) { return stop != nullptr && *stop != 0; }

class PageLoop {
 public:
  PageLoop(RasterSource& source, int16_t model, host::ByteSink& out, FilterMessages& messages,
           const volatile std::sig_atomic_t* stop, int threads)
      : source_(source), model_(model), out_(out), messages_(messages), stop_(stop) {
    pipeline_.threads = threads;
  }

  FilterResult Run() {
    try {
      if (source_.raster() == nullptr) {
        throw host::HostError("the input is not CUPS raster (no raster sync word)");
      }
      cups_page_header2_t header;
      while (!Stopped(stop_) && cupsRasterReadHeader2(source_.raster(), &header) != 0) {
        PrintPage(header);
      }
      if (!Stopped(stop_)) CheckEnd();
      EndJob();
    } catch (const host::HostError& e) {
      Fail(e.what());
    } catch (const std::exception& e) {
      // Out of memory, in practice: still one ERROR line and a sound end.
      Fail(std::string("cannot print: ") + e.what());
    }
    if (Stopped(stop_) && result_.status == 0) {
      messages_.Line("INFO: Job cancelled after " + std::to_string(result_.pages) + " page(s)");
    }
    return result_;
  }

 private:
  std::string PageName() const { return "page " + std::to_string(result_.pages + 1); }

  void PrintPage(const cups_page_header2_t& header) {
    RasterPage page;
    host::JobSettings settings;
    try {
      CheckSheetOf(header);
      page = CheckPageHeader(header);
      settings = SettingsFromHeader(header, page, model_);
    } catch (const host::HostError& e) {
      throw host::HostError(PageName() + ": " + e.what());
    }
    consumed_ += kHeaderBytes;
    if (!job_ || settings.record != settings_.record) {
      if (job_) {
        messages_.Line("DEBUG: " + PageName() +
                       " has other settings than the page before: a new job starts");
      }
      EndJob();
      job_ = std::make_unique<host::PrintJob>(settings, out_, pipeline_);
      settings_ = settings;
      ++result_.jobs;
      WarnOfIgnoredFourPlanes(settings);
    }
    const host::JobLayout& layout = job_->layout();
    const host::PrintableArea area = host::PrintableAreaInRaster(
        RasterOnSheetOf(header, page), page.dpi, page.dpi, layout.bitsPerPixel);
    if (area.width <= 0 || area.height <= 0) {
      throw host::HostError(PageName() + ": a sheet of " + std::to_string(page.width) + "x" +
                            std::to_string(page.height) +
                            " pixels has nothing inside the printer's margins");
    }
    messages_.Line("INFO: Printing " + PageName() + " (" + std::to_string(page.dpi) + " dpi, " +
                   std::to_string(layout.planeCount) + " planes " + layout.Inks() +
                   ", quality code " + std::to_string(settings.Field(host::kFieldQualityCode)) +
                   ")");
    const int channels = host::Channels(page.format);
    row_.assign(page.bytesPerLine, 0);
    // Where the raster does not cover the printable area, the printed row is
    // blank paper around the part of the raster row that lies inside.
    const bool inside = area.left >= 0 && area.left + area.width <= page.width;
    const size_t printedBytes = static_cast<size_t>(area.width) * static_cast<size_t>(channels);
    const int copyFrom = std::max(area.left, 0);
    const int copyTo = std::min(area.left + area.width, page.width);
    if (!inside || area.top < 0) padded_.assign(printedBytes, kPaper);
    job_->BeginPage(area.width, page.format);
    // Printable rows above the raster's first row are blank.
    for (int y = area.top; y < 0 && y < area.top + area.height; ++y) job_->AddRow(padded_.data());
    for (int y = 0; y < page.height; ++y) {
      if (Stopped(stop_)) break;
      const unsigned got = cupsRasterReadPixels(source_.raster(), row_.data(), page.bytesPerLine);
      if (got != page.bytesPerLine) {
        if (Stopped(stop_)) break;
        throw host::HostError(PageName() + " ends after " + std::to_string(y) + " of " +
                              std::to_string(page.height) + " rows: the raster is truncated");
      }
      consumed_ += page.bytesPerLine;
      if (!area.ContainsRow(y)) continue;
      if (inside) {
        job_->AddRow(area.Crop(row_.data(), channels));
      } else {
        if (copyTo > copyFrom) {
          std::copy(row_.data() + static_cast<size_t>(copyFrom) * static_cast<size_t>(channels),
                    row_.data() + static_cast<size_t>(copyTo) * static_cast<size_t>(channels),
                    padded_.data() +
                        static_cast<size_t>(copyFrom - area.left) * static_cast<size_t>(channels));
        }
        job_->AddRow(padded_.data());
      }
    }
    job_->EndPage();
    ++result_.pages;
    messages_.Line("PAGE: " + std::to_string(result_.pages) + " 1");
  }

  // libcups reports a header it refuses like the end of the raster; bytes
  // left over (or, for uncompressed raster, more delivered than the pages
  // took) mean a damaged header rather than the end.
  void CheckEnd() {
    const bool damaged =
        !source_.atEnd() || (source_.uncompressed() && source_.delivered() > consumed_ + 4);
    if (damaged) {
      throw host::HostError(PageName() +
                            ": libcups refused the page header (a zero size, more than 240 "
                            "bits per pixel, or bytes per line that do not fit the width)");
    }
    if (result_.pages == 0) throw host::HostError("the raster has no pages");
  }

  void EndJob() {
    if (!job_) return;
    const std::unique_ptr<host::PrintJob> job = std::move(job_);
    job->Finish();
  }

  // The four-plane override changes plain paper at quality code 0 only;
  // asked for elsewhere, the job prints as it would without it.
  void WarnOfIgnoredFourPlanes(const host::JobSettings& settings) {
    if (settings.Field(host::kFieldFourPlaneOverride) == 0) return;
    JobFormatInput without = settings.FormatInput();
    without.fourPlaneOverride = 0;
    const JobFormat asked = FormatJob(settings.FormatInput());
    const JobFormat plain = FormatJob(without);
    if (asked.planeCount != plain.planeCount || asked.bitsPerPixel != plain.bitsPerPixel) return;
    messages_.Line("WARNING: " + PageName() +
                   ": Four Six-Level Planes is ignored: it applies to plain paper at quality "
                   "code 0 only (this job: " +
                   host::MediaTypeKeyword(settings.Field(host::kFieldMediaCode)) +
                   ", quality code " + std::to_string(settings.Field(host::kFieldQualityCode)) +
                   ")");
  }

  void Fail(const std::string& what) {
    // After a cancel the backend or the filter before this one may be gone
    // already: what fails then is no fault of the job, and an ERROR line
    // would become the cancelled job's message.
    if (Stopped(stop_)) {
      messages_.Line("DEBUG: " + what);
      return;
    }
    messages_.Line("ERROR: " + what);
    result_.status = 1;
    // The page in hand is ended so that the printer gets a whole stream.
    try {
      EndJob();
    } catch (const std::exception& e) {
      messages_.Line("DEBUG: the job could not be ended: " + std::string(e.what()));
    }
  }

  RasterSource& source_;
  int16_t model_;
  host::ByteSink& out_;
  FilterMessages& messages_;
  const volatile std::sig_atomic_t* stop_;
  host::PipelineOptions pipeline_;
  std::unique_ptr<host::PrintJob> job_;
  host::JobSettings settings_;
  std::vector<uint8_t> row_;
  std::vector<uint8_t> padded_;  // a printed row wider than the raster's part
  size_t consumed_ = 0;
  FilterResult result_;
};

}  // namespace

FilterResult PrintRaster(RasterSource& source, int16_t model, host::ByteSink& out,
                         FilterMessages& messages, const volatile std::sig_atomic_t* stop,
                         int threads) {
  return PageLoop(source, model, out, messages, stop, threads).Run();
}

}  // namespace inkband::cups_driver
