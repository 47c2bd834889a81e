// `inkband print IMAGE... -o OUT.prn`: every image one page of one job.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "image/raster_image.h"
#include "job_options.h"
#include "print/print_pipeline.h"

namespace inkband::tool {

inline constexpr int kDefaultDpi = 600;
inline constexpr int kPrintableInches = 8;

struct PrintOptions {
  std::vector<std::string> images;
  std::string output;
  int dpi = kDefaultDpi;
  bool fit = false;
  bool quiet = false;
  int threads = 0;  // halftoning threads; 0: one per core, at most the inked planes
  JobOptions job;
};

void AddPrintCommand(CLI::App& app, PrintOptions& options);

// The printable width in pixels at a resolution, for a job's bits per pixel.
int PrintableWidth(int dpi, int bitsPerPixel);

// Runs the command; throws HostError with a one-line message.
void RunPrint(const PrintOptions& options);

}  // namespace inkband::tool
