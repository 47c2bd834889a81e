#include "demo_command.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/host_error.h"
#include "image/image_png.h"
#include "image/test_chart.h"
#include "inspect/ink_preview.h"
#include "inspect/printable_text.h"
#include "inspect/stream_inspector.h"
#include "job_options.h"
#include "output_file.h"
#include "print/print_pipeline.h"

namespace inkband::tool {

void AddDemoCommand(CLI::App& app, DemoOptions& o) {
  CLI::App* demo = app.add_subcommand(
      "demo", "Print the built-in test chart, inspect the stream and write a preview");
  demo->add_option("-o,--output", o.directory, "Directory for the files")->capture_default_str();
}

void RunDemo(const DemoOptions& o) {
  std::error_code error;
  std::filesystem::create_directories(o.directory, error);
  if (error) {
    throw host::HostError(o.directory + ": cannot create directory (" + error.message() + ")");
  }
  const std::string prn = o.directory + "/demo.prn";
  const std::string previewPng = o.directory + "/demo-preview.png";
  const std::string chartPng = o.directory + "/demo-chart.png";

  // The defaults of `inkband print`.
  JobOptions defaults;
  CLI::App scratch;
  AddJobOptions(scratch, defaults);
  const host::JobSettings settings = BuildSettings(defaults);

  const host::RasterImage chart = host::DrawTestChart();
  host::VectorSink stream;
  host::JobLayout layout;
  {
    host::PrintJob job(settings, stream);
    layout = job.layout();
    job.PrintPage(chart);
    job.Finish();
  }
  const host::StreamReport report =
      host::InspectStream(stream.bytes.data(), stream.bytes.size(), layout, true);
  if (report.fault || report.pages.size() != 1) {
    throw host::HostError("the demo stream does not inspect as one sound page" +
                          (report.fault
                               ? ": fault at byte " + std::to_string(report.fault->offset) + ": " +
                                     report.fault->problem
                               : std::string()));
  }
  WriteWholeFile(prn, stream.bytes);
  WriteWholeFile(previewPng,
                 host::EncodePng(host::RenderInks(report.pages[0].rasters, layout,
                                                  kDemoPreviewShrink, chart.width, chart.height)));
  WriteWholeFile(chartPng, host::EncodePng(host::ShrinkBy(chart, kDemoPreviewShrink)));

  std::printf("inkband demo: drew a %d x %d test chart (%.1f x %.1f inches at %d dpi)\n",
              chart.width, chart.height, chart.width / double(layout.dpi),
              chart.height / double(layout.dpi), layout.dpi);
  std::printf("printed it with the default settings (model %d, media 0, quality 0) to %s\n",
              settings.modelCode, host::PrintableText(prn).c_str());
  std::printf("inspected the stream:\n%s", host::FormatReport(report, layout).c_str());
  std::printf("wrote %s: the planes decoded from the stream, inks simulated on paper, 1/%d scale\n",
              host::PrintableText(previewPng).c_str(), kDemoPreviewShrink);
  std::printf("wrote %s: the chart itself at the same scale, to compare\n",
              host::PrintableText(chartPng).c_str());
}

}  // namespace inkband::tool
