#include "print_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "image/host_error.h"
#include "image/image_reader.h"
#include "image/image_sequence.h"
#include "output_file.h"
#include "progress_bar.h"

namespace inkband::tool {

void AddPrintCommand(CLI::App& app, PrintOptions& o) {
  CLI::App* print =
      app.add_subcommand("print", "Print images to a printer command stream, one page per image");
  print
      ->add_option("images", o.images,
                   "PNG, JPEG or PNM/PAM images, one page each (a PNM stream may hold several)")
      ->required();
  print->add_option("-o,--output", o.output, "Output stream file, - for standard output")
      ->required();
  print->add_option("--dpi", o.dpi, "Printer resolution: one image pixel is one dot")
      ->check(CLI::Range(72, 2880))
      ->capture_default_str();
  print->add_flag("--fit", o.fit, "Scale images wider than the printable width down to it");
  print->add_flag("-q,--quiet", o.quiet, "No progress bar and no summary");
  print
      ->add_option("--threads", o.threads,
                   "Halftoning threads (default: one per core, at most one per inked plane)")
      ->check(CLI::Range(1, 256));
  AddJobOptions(*print, o.job);
}

int PrintableWidth(int dpi, int bitsPerPixel) {
  return std::min(dpi * kPrintableInches, host::MaxLinePixels(bitsPerPixel));
}

namespace {

host::HostError TooWide(const std::string& name, int width, int printable, int dpi) {
  return host::HostError(name + ": image is " + std::to_string(width) +
                         " pixels wide, wider than the printable width of " +
                         std::to_string(printable) + " pixels at " + std::to_string(dpi) +
                         " dpi (use --fit to scale it down)");
}

}  // namespace

void RunPrint(const PrintOptions& o) {
  const host::JobSettings settings = BuildSettings(o.job);
  const host::JobLayout layout = host::DescribeJob(settings);
  OutputFile out(o.output);
  ProgressBar progress(!o.quiet);
  size_t printed = 0;
  {
    host::PipelineOptions pipeline;
    pipeline.fillSeventh = o.job.fillSeventh;
    pipeline.threads = o.threads;
    host::PrintJob job(settings, out, pipeline);
    const int pages = static_cast<int>(o.images.size());
    for (int page = 0; page < pages; ++page) {
      const std::string& name = o.images[page];
      // Rows go from the file to the library one at a time, through the
      // scaler for a wide image with --fit; a PNM stream may hold several
      // images, each a page.
      host::ImageSequence images(name);
      for (host::ImageRows* file; (file = images.Next()) != nullptr; ++printed) {
        const int printable = PrintableWidth(o.dpi, layout.bitsPerPixel);
        std::unique_ptr<host::ImageRows> scaled;
        if (file->width() > printable) {
          if (!o.fit) throw TooWide(name, file->width(), printable, o.dpi);
          scaled = std::make_unique<host::ScaledRows>(*file, printable);
        }
        host::ImageRows& rows = scaled ? *scaled : *file;
        const std::string label = "page " + std::to_string(printed + 1) + " (file " +
                                  std::to_string(page + 1) + "/" + std::to_string(pages) + ")";
        const double height = rows.height();
        job.PrintPage(rows,
                      [&](int done) { progress.Update((page + done / height) / pages, label); });
      }
    }
    job.Finish();
  }
  out.Commit();
  progress.Done();
  if (!o.quiet) {
    std::fprintf(stderr,
                 "inkband: printed %zu page%s to %s: %d planes %s, %d bit%s per pixel, "
                 "%d-line bands, mode %d, %zu bytes\n",
                 printed, printed == 1 ? "" : "s",
                 out.toStdout() ? "standard output" : out.path().c_str(), layout.planeCount,
                 layout.Inks().c_str(), layout.bitsPerPixel, layout.bitsPerPixel == 1 ? "" : "s",
                 layout.bandHeight, layout.sequenceMode, out.written());
  }
}

}  // namespace inkband::tool
