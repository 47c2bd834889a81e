#include "print_command.h"

#include <algorithm>
#include <cstdio>

#include "host_error.h"
#include "image_reader.h"
#include "output_file.h"
#include "progress_bar.h"

namespace inkband::tool {

void AddPrintCommand(CLI::App& app, PrintOptions& o) {
  CLI::App* print =
      app.add_subcommand("print", "Print images to a printer command stream, one page per image");
  print->add_option("images", o.images, "PNG, JPEG or PNM/PAM images, one page each")->required();
  print->add_option("-o,--output", o.output, "Output stream file, - for standard output")
      ->required();
  print->add_option("--dpi", o.dpi, "Printer resolution: one image pixel is one dot")
      ->check(CLI::Range(72, 2880))
      ->capture_default_str();
  print->add_flag("--fit", o.fit, "Scale images wider than the printable width down to it");
  print->add_flag("-q,--quiet", o.quiet, "No progress bar and no summary");
  AddJobOptions(*print, o.job);
}

int PrintableWidth(int dpi, int bitsPerPixel) {
  return std::min(dpi * kPrintableInches, host::MaxLinePixels(bitsPerPixel));
}

host::RasterImage FitToPrintableWidth(host::RasterImage image, const std::string& name, int dpi,
                                      int bitsPerPixel, bool fit) {
  const int printable = PrintableWidth(dpi, bitsPerPixel);
  if (image.width <= printable) return image;
  if (!fit) {
    throw host::HostError(name + ": image is " + std::to_string(image.width) +
                          " pixels wide, wider than the printable width of " +
                          std::to_string(printable) + " pixels at " + std::to_string(dpi) +
                          " dpi (use --fit to scale it down)");
  }
  return host::ScaleToWidth(image, printable);
}

void RunPrint(const PrintOptions& o) {
  const host::JobSettings settings = BuildSettings(o.job);
  const host::JobLayout layout = host::DescribeJob(settings);
  OutputFile out(o.output);
  ProgressBar progress(!o.quiet);
  {
    host::PipelineOptions pipeline;
    pipeline.fillSeventh = o.job.fillSeventh;
    host::PrintJob job(settings, out, pipeline);
    const int pages = static_cast<int>(o.images.size());
    for (int page = 0; page < pages; ++page) {
      const std::string& name = o.images[page];
      host::RasterImage image =
          FitToPrintableWidth(host::ReadImageFile(name), name, o.dpi, layout.bitsPerPixel, o.fit);
      job.BeginPage(image.width, image.format);
      const std::string label = "page " + std::to_string(page + 1) + "/" + std::to_string(pages);
      for (int y = 0; y < image.height; ++y) {
        job.AddRow(image.Row(y));
        progress.Update((page + static_cast<double>(y + 1) / image.height) / pages, label);
      }
      job.EndPage();
    }
    job.Finish();
  }
  out.Commit();
  progress.Done();
  if (!o.quiet) {
    std::fprintf(stderr,
                 "inkband: printed %zu page%s to %s: %d planes %s, %d bit%s per pixel, "
                 "%d-line bands, mode %d, %zu bytes\n",
                 o.images.size(), o.images.size() == 1 ? "" : "s",
                 out.toStdout() ? "standard output" : out.path().c_str(), layout.planeCount,
                 layout.Inks().c_str(), layout.bitsPerPixel, layout.bitsPerPixel == 1 ? "" : "s",
                 layout.bandHeight, layout.sequenceMode, out.written());
  }
}

}  // namespace inkband::tool
