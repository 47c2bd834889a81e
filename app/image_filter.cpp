#include "image_filter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "image/image_reader.h"
#include "job_callbacks.h"
#include "raster_job.h"

namespace inkband::app {

FittedSize FitImage(int imageWidth, int imageHeight, int areaWidth, int areaHeight) noexcept {
  if (imageWidth <= 0 || imageHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
  const long long w = imageWidth, h = imageHeight;
  FittedSize size;
  if (h * areaWidth <= w * areaHeight) {
    // Full width; the height follows.
    size.width = areaWidth;
    size.height = static_cast<int>((h * areaWidth + w / 2) / w);
  } else {
    size.height = areaHeight;
    size.width = static_cast<int>((w * areaHeight + h / 2) / h);
  }
  size.width = std::clamp(size.width, 1, areaWidth);
  size.height = std::clamp(size.height, 1, areaHeight);
  return size;
}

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

// Prints the image as one page of the sheet; false with the reason in why.
bool PrintImagePage(pappl_job_t* job, RasterJob& raster, host::ImageRows& file,
                    const cups_page_header2_t& header, std::string& why) {
  SheetRaster sheet;
  sheet.width = static_cast<int>(header.cupsWidth);
  sheet.height = static_cast<int>(header.cupsHeight);
  sheet.xdpi = static_cast<int>(header.HWResolution[0]);
  sheet.ydpi = static_cast<int>(header.HWResolution[1]);
  sheet.colors = SheetColorsFor(file.format());
  const host::PrintableArea area = host::PrintableAreaOf(sheet.width, sheet.height, sheet.xdpi,
                                                         sheet.ydpi, raster.layout().bitsPerPixel);
  const FittedSize fit = FitImage(file.width(), file.height(), area.width, area.height);
  if (fit.width == 0) {
    why = "the sheet has no printable area";
    return false;
  }
  host::ScaledRows rows(file, fit.width);
  const int channels = host::Channels(file.format());
  const int top = area.top + (area.height - std::min(rows.height(), area.height)) / 2;
  const int left = area.left + (area.width - fit.width) / 2;
  // Paper: 255 for grey and RGB, no ink for CMYK.
  const uint8_t paper = file.format() == host::PixelFormat::kCmyk ? 0 : 255;
  std::vector<uint8_t> row(static_cast<size_t>(sheet.width) * static_cast<size_t>(channels), paper);
  if (!raster.StartPage(sheet)) {
    why = raster.error();
    return false;
  }
  const size_t offset = static_cast<size_t>(left) * static_cast<size_t>(channels);
  for (int y = 0; y < sheet.height && !raster.failed(); ++y) {
    if (y % 64 == 0 && papplJobIsCanceled(job)) break;
    const int iy = y - top;
    const bool inImage = iy >= 0 && iy < rows.height() && y < area.top + area.height;
    if (inImage) {
      const uint8_t* pixels = rows.NextRow();  // throws HostError for damaged data
      std::memcpy(row.data() + offset, pixels, rows.RowBytes());
    } else if (iy == rows.height()) {
      std::fill(row.begin(), row.end(), paper);
    }
    raster.Row(y, row.data());
  }
  if (!raster.EndPage()) {
    why = raster.error();
    return false;
  }
  return true;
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
  std::unique_ptr<RasterJob> raster(OpenRasterJob(job, options.get(), device, true));
  if (!raster) return false;
  std::string why;
  bool printed = false;
  try {
    printed = PrintImagePage(job, *raster, *file, options->header, why);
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
