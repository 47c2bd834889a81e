#include "inspect_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/file_bytes.h"
#include "image/host_error.h"
#include "image/image_png.h"
#include "inspect/ink_preview.h"
#include "inspect/stream_inspector.h"
#include "output_file.h"

namespace inkband::tool {

void AddInspectCommand(CLI::App& app, InspectOptions& o) {
  CLI::App* inspect = app.add_subcommand(
      "inspect", "Validate and summarise a printer command stream; preview it with --png");
  inspect->add_option("stream", o.stream, "Stream file, - for standard input")->required();
  inspect->add_option("--png", o.pngPrefix,
                      "Decode every band and write PREFIX-N.png for page N, simulating the "
                      "inks on paper");
  inspect->add_option("--shrink", o.shrink, "Make previews N times smaller (block averages)")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  inspect->add_flag("--json", o.json, "Print the report as JSON");
  inspect->footer(
      "The job options must be those the stream was printed with: the stream names its "
      "planes but not how they are packed.");
  AddJobOptions(*inspect, o.job);
}

std::string PreviewName(const std::string& prefix, int page) {
  return prefix + "-" + std::to_string(page) + ".png";
}

int RunInspect(const InspectOptions& o) {
  const host::JobSettings settings = BuildSettings(o.job);
  const host::JobLayout layout = host::DescribeJob(settings);
  const std::vector<uint8_t> stream = host::ReadFileBytes(o.stream);
  const bool decode = !o.pngPrefix.empty();
  const host::StreamReport report =
      host::InspectStream(stream.data(), stream.size(), layout, decode);
  const std::string text =
      o.json ? host::FormatReportJson(report, layout) : host::FormatReport(report, layout);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  if (report.fault) {
    std::fprintf(stderr, "inkband: %s: fault at byte %zu: %s\n", o.stream.c_str(),
                 report.fault->offset, report.fault->problem.c_str());
    return 1;
  }
  if (decode) {
    for (const host::PageReport& page : report.pages) {
      const host::RasterImage preview = host::RenderInks(page.rasters, layout, o.shrink);
      WriteWholeFile(PreviewName(o.pngPrefix, page.number), host::EncodePng(preview));
    }
  }
  return 0;
}

}  // namespace inkband::tool
