#include "inspect_command.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/host_error.h"
#include "image/file_bytes.h"
#include "inspect/inspection_report.h"
#include "inspect/png_row_writer.h"
#include "inspect/preview_renderer.h"
#include "inspect/stream_inspector.h"
#include "messages.h"
#include "page_spool.h"
#include "preview_spool.h"
#include "standard_output.h"

namespace inkband::tool {

void AddInspectCommand(CLI::App& app, InspectOptions& o) {
  CLI::App* inspect = app.add_subcommand(
      "inspect", "Validate and summarise a printer command stream; preview it with --png");
  inspect->add_option("stream", o.stream, "Stream file, - for standard input")->required();
  inspect
      ->add_option("--png", o.pngPrefix,
                   "Decode every band and write PREFIX-N.png for page N, simulating the "
                   "inks on paper")
      ->check(CLI::Validator(
          [](std::string& prefix) {
            return prefix.empty() ? std::string("an empty prefix names no file") : std::string();
          },
          "PREFIX"));
  inspect->add_option("--shrink", o.shrink, "Make previews N times smaller (block averages)")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  inspect->add_flag("--json", o.json, "Print the report as JSON");
  inspect->footer(
      "The job options must be those the stream was printed with: the stream names its "
      "planes but not how they are packed. A preview is at most " +
      std::to_string(kMaxPreviewPixels) +
      " pixels once shrunk; the stream is read as it goes, so memory does not grow with it.");
  AddJobOptions(*inspect, o.job);
}

std::string PreviewName(const std::string& prefix, int64_t page) {
  return prefix + "-" + std::to_string(page) + ".png";
}

namespace {

// The stream, read from a file or standard input as the inspection asks.
class InputSource : public host::StreamSource {
 public:
  explicit InputSource(host::InputBytes& in) : in_(in) {}
  size_t Read(uint8_t* out, size_t n) override { return in_.Read(out, n); }

 private:
  host::InputBytes& in_;
};

// Hands the lines of a page's second reading to its preview.
class PreviewLines : public host::InspectionListener {
 public:
  explicit PreviewLines(host::PreviewRenderer& renderer) : renderer_(renderer) {}
  void Line(int plane, int64_t line, const uint8_t* pixels, size_t bytes) override {
    renderer_.Line(plane, line, pixels, bytes);
  }

 private:
  host::PreviewRenderer& renderer_;
};

// Prints each page's report as it is read and, with --png, draws each sound
// page's preview into a file that appears only once the whole stream has
// been found sound.
class InspectRun : public host::InspectionListener {
 public:
  InspectRun(const InspectOptions& o, const host::JobLayout& layout) : o_(o), layout_(layout) {
    if (!o.pngPrefix.empty()) {
      spool_ = std::make_unique<PageSpool>();
      previews_ = std::make_unique<PreviewSpool>();
    }
  }

  void Command(const host::CommandView& c) override {
    if (spool_) spool_->Append(c);
  }

  void Page(const host::PageReport& page, bool sound) override {
    PutOut(o_.json ? (page.number == 1 ? "" : ", ") + host::FormatPageJson(page)
                   : host::FormatPageText(page));
    FlushOut();
    if (!spool_) return;
    if (sound) DrawPreview(page);
    spool_->Clear();
  }

  void CommitPreviews() {
    if (previews_) {
      previews_->WriteOut([this](int64_t page) { return PreviewName(o_.pngPrefix, page); });
    }
  }

 private:
  void DrawPreview(const host::PageReport& page) {
    const int width = std::max(page.lineBytes * 8 / layout_.bitsPerPixel, 1);
    const int64_t height = std::max<int64_t>(page.lines, 1);
    const int64_t outWidth = host::PreviewRenderer::Shrunk(width, o_.shrink);
    const int64_t outHeight = host::PreviewRenderer::Shrunk(height, o_.shrink);
    const std::string name = PreviewName(o_.pngPrefix, page.number);
    const std::string size = std::to_string(outWidth) + " x " + std::to_string(outHeight);
    if (outHeight > host::PngRowWriter::kMaxSide) {
      throw host::HostError(name + ": the preview of page " + std::to_string(page.number) +
                            " would be " + size + " pixels, taller than a PNG can be (" +
                            std::to_string(host::PngRowWriter::kMaxSide) + " rows)");
    }
    if (outWidth * outHeight > kMaxPreviewPixels) {
      throw host::HostError(name + ": page " + std::to_string(page.number) +
                            " is too large to decode: its preview would be " + size +
                            " pixels, more than the limit of " + std::to_string(kMaxPreviewPixels) +
                            " (--shrink makes it smaller)");
    }
    previews_->Begin();
    host::PngRowWriter png(*previews_, outWidth, outHeight, name);
    host::PreviewRenderer renderer(layout_, width, height, o_.shrink, page.bandHeight,
                                   [&png](const uint8_t* row) { png.Row(row); });
    PreviewLines lines(renderer);
    const host::StreamSummary again = host::InspectStream(spool_->Replay(), layout_, lines);
    if (again.fault) {
      throw host::HostError(name + ": page " + std::to_string(page.number) +
                            " reads differently the second time: " + again.fault->problem);
    }
    renderer.Finish();
    png.Finish();
    previews_->End();
  }

  const InspectOptions& o_;
  const host::JobLayout& layout_;
  std::unique_ptr<PageSpool> spool_;
  std::unique_ptr<PreviewSpool> previews_;
};

}  // namespace

int RunInspect(const InspectOptions& o) {
  const host::JobSettings settings = BuildSettings(o.job);
  const host::JobLayout layout = host::DescribeJob(settings);
  host::InputBytes in(o.stream);
  InputSource source(in);
  InspectRun run(o, layout);
  if (o.json) PutOut(host::JsonReportHead(layout));
  const host::StreamSummary summary = host::InspectStream(source, layout, run);
  in.CheckRead();
  PutOut(o.json ? host::JsonReportTail(summary) : host::FormatSummaryText(summary, layout));
  if (summary.fault) {
    std::fflush(stdout);
    Say(o.stream + ": fault at byte " + std::to_string(summary.fault->offset) + ": " +
        summary.fault->problem);
    return 1;
  }
  run.CommitPreviews();
  return 0;
}

}  // namespace inkband::tool
