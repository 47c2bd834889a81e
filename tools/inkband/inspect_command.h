// `inkband inspect FILE.prn`: validate a stream, summarise it per page, and
// with --png write one preview per page of how the inks look on paper.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "job_options.h"

namespace inkband::tool {

// The largest preview, in pixels once shrunk: an A4 page at 600 dpi has 35
// million dots; this allows a page of that width some 7 feet long, and keeps
// what a hostile stream can make the tool write bounded.
inline constexpr int64_t kMaxPreviewPixels = int64_t{1} << 28;

struct InspectOptions {
  std::string stream;
  std::string pngPrefix;
  int shrink = 1;
  bool json = false;
  JobOptions job;
};

void AddInspectCommand(CLI::App& app, InspectOptions& options);

// Reads the stream as it goes, printing each page's report as the page ends.
// Returns the exit status: 0 for a sound stream, 1 when it has a fault (the
// report of what came before it is still printed, and no preview is kept).
// Throws HostError when the file cannot be read, standard output cannot be
// written or a preview cannot be made.
int RunInspect(const InspectOptions& options);

// The name of page n's preview: PREFIX-n.png.
std::string PreviewName(const std::string& prefix, int64_t page);

}  // namespace inkband::tool
