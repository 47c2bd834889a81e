// `inkband inspect FILE.prn`: validate a stream, summarise it per page, and
// with --png write one preview per page of how the inks look on paper.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "job_options.h"

namespace inkband::tool {

struct InspectOptions {
  std::string stream;
  std::string pngPrefix;
  int shrink = 1;
  bool json = false;
  JobOptions job;
};

void AddInspectCommand(CLI::App& app, InspectOptions& options);

// Returns the exit status: 0 for a sound stream, 1 when it has a fault (the
// summary of what came before it is still printed). Throws HostError when
// the file cannot be read or a preview cannot be written.
int RunInspect(const InspectOptions& options);

// The name of page n's preview: PREFIX-n.png.
std::string PreviewName(const std::string& prefix, int page);

}  // namespace inkband::tool
