// `inkband print FILE... -o OUT.prn`: every image, and every page of every
// PDF or PostScript document, one page of one job.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "image/raster_image.h"
#include "job_options.h"
#include "print/print_pipeline.h"

namespace inkband::tool {

struct PrintOptions {
  std::vector<std::string> images;
  std::string output;
  std::string paper;  // the system's paper (system_paper.h) unless given
  bool naturalSize = false;
  double imageDpi = 0;  // 0: not given
  bool fit = false;
  bool crop = false;
  std::string inputProfile;  // ICC profile file for untagged images
  std::string pages;         // the documents' pages to print ("1-3,7"); empty: all
  bool testPage = false;     // the printable-area test page first
  bool quiet = false;
  int threads = 0;     // halftoning threads; 0: one per core, at most the inked planes
  bool force = false;  // write the stream to a terminal too
  JobOptions job;
};

void AddPrintCommand(CLI::App& app, PrintOptions& options);

// Runs the command; throws HostError with a one-line message.
void RunPrint(const PrintOptions& options);

}  // namespace inkband::tool
