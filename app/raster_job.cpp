#include "raster_job.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/host_error.h"

namespace inkband::app {

// Sends the library's bytes to the device, and to the copy spool while a
// page of a job with copies is printed. Remembers the first failure.
class RasterJob::Sink final : public host::ByteSink {
 public:
  Sink(DeviceWrite write, bool keep) : write_(std::move(write)) {
    if (keep) spool_ = std::tmpfile();
    if (keep && spool_ == nullptr) {
      error_ = std::string("cannot keep pages for copies: ") + std::strerror(errno);
    }
  }
  ~Sink() override {
    if (spool_ != nullptr) std::fclose(spool_);
  }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  void Write(const uint8_t* data, size_t size) override {
    if (!error_.empty() || size == 0) return;
    errno = 0;
    if (!write_(data, size)) {
      // The device layer leaves the system's reason in errno.
      const int reason = errno;
      error_ = "cannot write to the printer";
      if (reason != 0) error_ += std::string(": ") + std::strerror(reason);
      return;
    }
    if (recording_ && std::fwrite(data, 1, size, spool_) != size) {
      error_ = std::string("cannot keep pages for copies: ") + std::strerror(errno);
    }
  }

  void Record(bool on) noexcept { recording_ = on && spool_ != nullptr; }

  // Sends every kept page again.
  void Replay() {
    if (spool_ == nullptr || !error_.empty()) return;
    recording_ = false;
    std::fflush(spool_);
    std::rewind(spool_);
    uint8_t buffer[1 << 16];
    size_t got;
    while (error_.empty() && (got = std::fread(buffer, 1, sizeof buffer, spool_)) > 0) {
      Write(buffer, got);
    }
    if (error_.empty() && std::ferror(spool_)) error_ = "cannot read the pages kept for copies";
  }

  const std::string& error() const noexcept { return error_; }

 private:
  DeviceWrite write_;
  std::FILE* spool_ = nullptr;
  bool recording_ = false;
  std::string error_;
};

namespace {

int ChannelsOf(SheetColors colors) {
  switch (colors) {
    case SheetColors::kRgb:
      return 3;
    case SheetColors::kCmyk:
      return 4;
    case SheetColors::kWhite:
    case SheetColors::kBlack:
      break;
  }
  return 1;
}

host::PixelFormat FormatOf(SheetColors colors) {
  switch (colors) {
    case SheetColors::kRgb:
      return host::PixelFormat::kRgb;
    case SheetColors::kCmyk:
      return host::PixelFormat::kCmyk;
    case SheetColors::kWhite:
    case SheetColors::kBlack:
      break;
  }
  return host::PixelFormat::kGrey;
}

}  // namespace

namespace {

host::PipelineOptions WithThreads(int threads) {
  host::PipelineOptions options;
  options.threads = threads;
  return options;
}

}  // namespace

RasterJob::RasterJob(const host::JobSettings& settings, DeviceWrite write, bool keepForCopies,
                     int threads)
    : sink_(std::make_unique<Sink>(std::move(write), keepForCopies)),
      job_(std::make_unique<host::PrintJob>(settings, *sink_, WithThreads(threads))) {}

RasterJob::~RasterJob() = default;

const host::JobLayout& RasterJob::layout() const { return job_->layout(); }

int RasterJob::threads() const { return job_->threads(); }

void RasterJob::Fail(const std::string& message) {
  if (error_.empty()) error_ = message;
}

bool RasterJob::StartPage(const SheetRaster& sheet) {
  if (finished_ || failed()) return false;
  if (sheet.xdpi != sheet.ydpi || sheet.xdpi <= 0) {
    Fail("page raster at " + std::to_string(sheet.xdpi) + "x" + std::to_string(sheet.ydpi) +
         "dpi: the printer prints square pixels only");
    return false;
  }
  const host::PrintableArea area = host::PrintableAreaOf(sheet.width, sheet.height, sheet.xdpi,
                                                         sheet.ydpi, layout().bitsPerPixel);
  if (area.width <= 0 || area.height <= 0) {
    Fail("page raster of " + std::to_string(sheet.width) + "x" + std::to_string(sheet.height) +
         " pixels is smaller than the printer's margins");
    return false;
  }
  try {
    job_->BeginPage(area.width, FormatOf(sheet.colors));
  } catch (const host::HostError& e) {
    Fail(e.what());
    return false;
  }
  sink_->Record(true);
  area_ = area;
  sheet_ = sheet;
  channels_ = ChannelsOf(sheet.colors);
  if (sheet.colors == SheetColors::kBlack) inverted_.assign(static_cast<size_t>(area.width), 0);
  rowsReceived_ = 0;
  pageOpen_ = true;
  return true;
}

void RasterJob::Row(int y, const uint8_t* pixels) {
  if (!pageOpen_) return;
  ++rowsReceived_;
  if (failed() || !sink_->error().empty()) return;
  if (!area_.ContainsRow(y)) return;
  const uint8_t* row = area_.Crop(pixels, channels_);
  if (sheet_.colors == SheetColors::kBlack) {
    // The separator reads grey as light (255 white); K raster is ink.
    std::transform(row, row + area_.width, inverted_.begin(),
                   [](uint8_t v) { return static_cast<uint8_t>(255 - v); });
    row = inverted_.data();
  }
  try {
    job_->AddRow(row);
  } catch (const host::HostError& e) {
    Fail(e.what());
  }
}

bool RasterJob::EndPage() {
  // Rows below the printable area need not come (a filter may stop there).
  const int needed = std::min(sheet_.height, area_.top + area_.height);
  if (pageOpen_ && !failed() && rowsReceived_ < needed) {
    // The page is still ended, so that what was sent stays a sound stream.
    Fail("page " + std::to_string(pages_ + 1) +
         " of the document is cut short: " + std::to_string(rowsReceived_) + " of its " +
         std::to_string(sheet_.height) + " rows arrived");
    documentCut_ = true;
  }
  return ClosePage();
}

bool RasterJob::EndCanceledPage() { return ClosePage(); }

bool RasterJob::ClosePage() {
  if (!pageOpen_) return !failed();
  pageOpen_ = false;
  try {
    job_->EndPage();
  } catch (const host::HostError& e) {
    Fail(e.what());
  }
  sink_->Record(false);
  if (!sink_->error().empty()) Fail(sink_->error());
  if (!failed()) ++pages_;
  return !failed();
}

bool RasterJob::Finish(int copies) {
  if (finished_) return !failed();
  ClosePage();
  finished_ = true;
  if (!failed()) {
    for (int copy = 1; copy < copies && sink_->error().empty(); ++copy) sink_->Replay();
  }
  // The job is ended even after a failure, so that what was sent stays a
  // sound stream.
  try {
    job_->Finish();
  } catch (const host::HostError& e) {
    Fail(e.what());
  }
  if (!sink_->error().empty()) Fail(sink_->error());
  return !failed();
}

}  // namespace inkband::app
