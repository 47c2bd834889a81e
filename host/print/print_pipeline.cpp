#include "print/print_pipeline.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/hex_text.h"
#include "base/host_error.h"

namespace inkband::host {

namespace {

// Longest plane line the pipeline sends, in bytes: the 16 encoded lines of a
// band and their end bytes must fit the 16-bit length of a band command, also
// when PackBits grows each (1 byte in 126, plus the separately coded edges).
constexpr int kMaxSentLineBytes = 3600;

}  // namespace

int MaxLinePixels(int bitsPerPixel) noexcept {
  return std::min(32767, kMaxSentLineBytes * 8 / std::max(bitsPerPixel, 1));
}

PrintJob::PrintJob(const JobSettings& settings, ByteSink& sink, PipelineOptions options)
    : settings_(settings),
      layout_(DescribeJob(settings)),
      sink_(sink),
      options_(std::move(options)),
      separator_(layout_, settings.Field(kFieldGreyMode) == 1, options_.fillSeventh) {
  pool_ = std::make_unique<HalftonePool>(
      layout_, separator_,
      options_.threads > 0 ? options_.threads : DefaultHalftoneThreads(layout_, separator_));
  if (OutputOpen(&handle_) != OUTPUT_VERSION) {
    throw HostError("cannot open a print job: out of memory");
  }
  const uint16_t status = OutputInitTwo(&handle_, settings_.record.data(), settings_.modelCode);
  if (status != OUTPUT_OK) {
    OutputClose(&handle_);
    throw HostError("the library refused the job settings (model " +
                    std::to_string(settings_.modelCode) + ", status " + HexValue(status, 4) + ")");
  }
}

PrintJob::~PrintJob() { OutputClose(&handle_); }

void PrintJob::Check(uint16_t status, const char* call) {
  if (status == OUTPUT_OK) return;
  throw HostError(std::string(call) + " failed with status " + HexValue(status, 4) +
                  (status == OUTPUT_NO_MEMORY ? " (out of memory)" : ""));
}

void PrintJob::Send(const OutputList* list) {
  // The list is a packed record: its entries address is not aligned.
  uint16_t count;
  const uint8_t* entries;
  std::memcpy(&count, reinterpret_cast<const uint8_t*>(list) + offsetof(OutputList, count),
              sizeof count);
  std::memcpy(&entries, reinterpret_cast<const uint8_t*>(list) + offsetof(OutputList, entries),
              sizeof entries);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* chunk = entries + i * sizeof(OutputChunk);
    uint8_t* bytes;
    uint16_t length;
    std::memcpy(&bytes, chunk + offsetof(OutputChunk, bytes), sizeof bytes);
    std::memcpy(&length, chunk + offsetof(OutputChunk, length), sizeof length);
    if (length > 0) sink_.Write(bytes, length);
  }
}

void PrintJob::BeginPage(int width, PixelFormat format) {
  if (pageOpen_) EndPage();
  if (finished_) throw HostError("the job has ended");
  if (width <= 0) throw HostError("a page needs at least one pixel per row");
  if (width > MaxLinePixels(layout_.bitsPerPixel)) {
    throw HostError("rows of " + std::to_string(width) + " pixels exceed the job's limit of " +
                    std::to_string(MaxLinePixels(layout_.bitsPerPixel)));
  }
  Check(OutputInitPart(&handle_, settings_.record.data()), "OutputInitPart");
  pageOpen_ = true;
  ++page_;
  line_ = 0;
  width_ = width;
  pool_->StartPage(width, format);
}

void PrintJob::AddRow(const uint8_t* row) {
  if (!pageOpen_) throw HostError("AddRow without a page");
  if (pool_->pending() == HalftonePool::kRingRows) FeedOldest();
  pool_->Submit(row);
  // Rows go to the library as soon as they are done, so that its work
  // overlaps the halftoning of the rows behind them.
  while (pool_->OldestReady()) FeedOldest();
}

void PrintJob::FeedOldest() {
  const HalftonedRow& row = pool_->Oldest();
  // The row stays in its slot until a later Submit, after this call.
  pool_->Pop();
  LineInput input{};
  input.lineNumber = line_;
  for (int p = 0; p < layout_.planeCount; ++p) {
    PlaneLine& plane = input.planes[p];
    plane.width = static_cast<int16_t>(width_);
    // A plane without ink on this line is handed over as blank.
    const bool inked = row.inked[p];
    plane.data = inked ? row.packed[p].data() : nullptr;
    if (options_.tap) {
      options_.tap(
          {page_, line_, p, plane.data, inked ? static_cast<int>(row.packed[p].size()) : 0});
    }
  }
  ++line_;
  OutputList* list = nullptr;
  Check(OutputProduceTwo(&handle_, &input, &list), "OutputProduceTwo");
  Send(list);
  Check(OutputComplete(&handle_, 0), "OutputComplete");
}

void PrintJob::EndPage() {
  if (!pageOpen_) return;
  while (pool_->pending() > 0) FeedOldest();
  pageOpen_ = false;
  if (layout_.sequenceMode == 1) {
    OutputResult* result = nullptr;
    const uint16_t status = OutputFormFeed(&handle_, &result, 0);
    if (status == OUTPUT_OK) {
      OutputList* list;
      std::memcpy(&list, reinterpret_cast<const uint8_t*>(result) + offsetof(OutputResult, list),
                  sizeof list);
      Send(list);
    }
    // The page end is acknowledged even when it failed, as the call sequence asks.
    const uint16_t done = OutputComplete(&handle_, 0);
    Check(status, "OutputFormFeed");
    Check(done, "OutputComplete");
  } else {
    Flush();
  }
}

void PrintJob::Flush() {
  OutputList* list = nullptr;
  const uint16_t status = OutputFlush(&handle_, &list);
  if (status == OUTPUT_OK) Send(list);
  // Acknowledged even when the flush failed, as the call sequence asks.
  const uint16_t done = OutputComplete(&handle_, 0);
  Check(status, "OutputFlush");
  Check(done, "OutputComplete");
}

void PrintJob::Finish() {
  if (finished_) return;
  EndPage();
  finished_ = true;
  if (layout_.sequenceMode == 1) Flush();
}

void PrintJob::PrintPage(ImageRows& rows, const std::function<void(int)>& afterRow) {
  BeginPage(rows.width(), rows.format());
  for (int y = rows.rowsRead(); y < rows.height(); ++y) {
    AddRow(rows.NextRow());
    if (afterRow) afterRow(y + 1);
  }
  EndPage();
}

void PrintJob::PrintPage(const RasterImage& image) {
  RasterRows rows(image);
  PrintPage(rows);
}

}  // namespace inkband::host
