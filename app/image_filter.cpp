#include "image_filter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "image/image_reader.h"
#include "image/oriented_rows.h"
#include "job_callbacks.h"
#include "page_placement.h"
#include "placed_page.h"
#include "raster_job.h"

namespace inkband::app {

bool LooksLikeFormat(const std::string& format, const uint8_t* head, size_t size) noexcept {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  static const uint8_t kJpeg[] = {0xff, 0xd8, 0xff};
  static const uint8_t kPdf[] = {'%', 'P', 'D', 'F', '-'};
  auto starts = [&](const uint8_t* magic, size_t n) {
    return size >= n && std::memcmp(head, magic, n) == 0;
  };
  if (format == "image/png") return starts(kPng, sizeof kPng);
  if (format == "image/jpeg") return starts(kJpeg, sizeof kJpeg);
  if (format == "application/pdf") return starts(kPdf, sizeof kPdf);
  return true;
}

bool FileLooksLikeFormat(const std::string& format, const char* path) {
  std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) return false;
  uint8_t head[8] = {};
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return LooksLikeFormat(format, head, got);
}

namespace {

// The longest side a placed image may take, in dots (9 feet at 600 dpi).
constexpr int kMaxPlacedSide = 65535;

struct OptionsDeleter {
  void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};

SheetColors SheetColorsFor(host::PixelFormat format) {
  switch (format) {
    case host::PixelFormat::kRgb:
      return SheetColors::kRgb;
    case host::PixelFormat::kCmyk:
      return SheetColors::kCmyk;
    case host::PixelFormat::kGrey:
      break;
  }
  return SheetColors::kWhite;
}

// The image's own size in printer dots, from the pixel density it records
// (0 when it records none).
int OwnSize(int pixels, double density, int dpi) {
  if (density <= 0) return 0;
  const double dots = pixels * static_cast<double>(dpi) / density + 0.5;
  return dots < 1 || dots > kMaxPlacedSide ? 0 : static_cast<int>(dots);
}

// Prints the image as one page of the sheet, turned and scaled as the job
// asks; false with the reason in why.
bool PrintImagePage(pappl_job_t* job, RasterJob& raster, host::ImageRows& file,
                    const pappl_pr_options_t& options, std::string& why) {
  const cups_page_header2_t& header = options.header;
  SheetRaster sheet;
  sheet.width = static_cast<int>(header.cupsWidth);
  sheet.height = static_cast<int>(header.cupsHeight);
  sheet.xdpi = static_cast<int>(header.HWResolution[0]);
  sheet.ydpi = static_cast<int>(header.HWResolution[1]);
  sheet.colors = SheetColorsFor(file.format());
  const host::PrintableArea area = host::PrintableAreaOf(sheet.width, sheet.height, sheet.xdpi,
                                                         sheet.ydpi, raster.layout().bitsPerPixel);
  if (area.width <= 0 || area.height <= 0) {
    why = "the sheet has no printable area";
    return false;
  }
  // The image as viewers show it (its EXIF orientation applied), then as
  // the job places it.
  const int exif = file.orientation();
  const bool sideways = exif >= 5;
  DocumentPage page;
  page.width = sideways ? file.height() : file.width();
  page.height = sideways ? file.width() : file.height();
  page.ownWidth = OwnSize(page.width, sideways ? file.densityY() : file.densityX(), sheet.xdpi);
  page.ownHeight = OwnSize(page.height, sideways ? file.densityX() : file.densityY(), sheet.ydpi);
  if (page.ownWidth == 0 || page.ownHeight == 0) page.ownWidth = page.ownHeight = 0;
  const PagePlacement placed = PlacePage(page, sheet.width, sheet.height, area,
                                         RequestedOrientation(job, options), options.print_scaling);
  if (placed.width > kMaxPlacedSide || placed.height > kMaxPlacedSide) {
    why = "the image of " + std::to_string(page.width) + " x " + std::to_string(page.height) +
          " pixels would be " + std::to_string(placed.width) + " x " +
          std::to_string(placed.height) + " dots at its own size, more than " +
          std::to_string(kMaxPlacedSide) + " a side; print it with print-scaling fit";
    return false;
  }
  std::unique_ptr<host::ImageRows> oriented;
  host::ImageRows& shown = host::Orient(file, TurnedOrientation(exif, placed.turn), oriented);
  host::ScaledRows rows(shown, placed.width, placed.height);
  return PrintPlacedPage(job, raster, rows, placed, sheet, area, why);
}

}  // namespace

const char* DocumentFormatOf(const unsigned char* header, size_t size, void* data) {
  (void)data;
  static const char* const kFormats[] = {"application/pdf", "image/png", "image/jpeg"};
  for (const char* format : kFormats) {
    if (LooksLikeFormat(format, header, size)) return format;
  }
  auto starts = [&](const char* magic) {
    const size_t n = std::strlen(magic);
    return size >= n && std::memcmp(header, magic, n) == 0;
  };
  if (starts("RaS2")) return "image/pwg-raster";
  if (starts("UNIRAST")) return "image/urf";
  if (starts("\x1b(")) return kStreamFormat;
  return "application/octet-stream";
}

bool RefuseUnknownFormat(pappl_job_t* job, pappl_device_t* device, void* data) {
  (void)device;
  (void)data;
  ReportJobError(job,
                 "the document's format could not be recognised: send PDF, PWG raster, Apple "
                 "raster, PNG, JPEG or application/vnd.inkband-stream",
                 PAPPL_JREASON_DOCUMENT_FORMAT_ERROR);
  return false;
}

bool PrintImage(pappl_job_t* job, pappl_device_t* device, void* data) {
  (void)data;
  const std::string format = papplJobGetFormat(job);
  const char* path = papplJobGetFilename(job);
  if (!FileLooksLikeFormat(format, path)) {
    ReportJobError(job, "the document is not in the format it claims (" + format + ")",
                   PAPPL_JREASON_DOCUMENT_FORMAT_ERROR);
    return false;
  }
  std::unique_ptr<host::ImageRows> file;
  try {
    file = host::OpenImageFile(path);
  } catch (const std::exception& e) {
    ReportJobError(job, std::string("the image cannot be read: ") + e.what(),
                   PAPPL_JREASON_DOCUMENT_FORMAT_ERROR);
    return false;
  }
  papplJobSetImpressions(job, 1);
  std::unique_ptr<pappl_pr_options_t, OptionsDeleter> options(
      papplJobCreatePrintOptions(job, 1, file->format() != host::PixelFormat::kGrey));
  if (!options) {
    ReportJobError(job, "out of memory", PAPPL_JREASON_ABORTED_BY_SYSTEM);
    return false;
  }
  std::unique_ptr<RasterJob> raster(OpenRasterJob(job, options.get(), device, options->copies > 1));
  if (!raster) return false;
  std::string why;
  bool printed = false;
  try {
    printed = PrintImagePage(job, *raster, *file, *options, why);
  } catch (const std::exception& e) {
    why = std::string("the image cannot be read: ") + e.what();
  }
  if (papplJobIsCanceled(job)) {
    raster->Finish(1);
    return true;  // PAPPL marks the job canceled
  }
  if (!printed) {
    // A failed device write is the printer's fault, not the document's.
    const bool deviceFault = raster->failed();
    raster->Finish(1);
    ReportJobError(
        job, why,
        deviceFault ? PAPPL_JREASON_ERRORS_DETECTED : PAPPL_JREASON_DOCUMENT_FORMAT_ERROR);
    return false;
  }
  papplJobSetImpressions(job, options->copies);
  papplJobSetImpressionsCompleted(job, 1);
  if (!raster->Finish(options->copies)) {
    ReportJobError(job, raster->error(), PAPPL_JREASON_ERRORS_DETECTED);
    return false;
  }
  if (options->copies > 1) papplJobSetImpressionsCompleted(job, options->copies - 1);
  return true;
}

}  // namespace inkband::app
