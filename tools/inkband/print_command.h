// `inkband print IMAGE... -o OUT.prn`: every image one page of one job.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "job_options.h"
#include "print_pipeline.h"
#include "raster_image.h"

namespace inkband::tool {

inline constexpr int kDefaultDpi = 600;
inline constexpr int kPrintableInches = 8;

struct PrintOptions {
  std::vector<std::string> images;
  std::string output;
  int dpi = kDefaultDpi;
  bool fit = false;
  bool quiet = false;
  JobOptions job;
};

void AddPrintCommand(CLI::App& app, PrintOptions& options);

// The printable width in pixels at a resolution, for a job's bits per pixel.
int PrintableWidth(int dpi, int bitsPerPixel);

// The image as it will be printed: refused when wider than the printable
// width, or scaled down to it with fit. Throws HostError naming the file.
host::RasterImage FitToPrintableWidth(host::RasterImage image, const std::string& name, int dpi,
                                      int bitsPerPixel, bool fit);

// Runs the command; throws HostError with a one-line message.
void RunPrint(const PrintOptions& options);

}  // namespace inkband::tool
