// The job options shared by `print` and `inspect`: how a job's settings
// record and model code are given on the command line.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "print/job_settings.h"

namespace inkband::tool {

struct JobOptions {
  int model = host::kFirstModelCode;
  int media = 0;
  int quality = 0;
  bool grey = false;
  int mode = 0;
  int bandResolution = 600;
  bool fourPlanes = false;
  int rCommand = 0;
  bool fillSeventh = false;
  std::string settingsFile;

  // Which options the user gave, so that they override a --settings record.
  CLI::Option* mediaOption = nullptr;
  CLI::Option* qualityOption = nullptr;
  CLI::Option* greyOption = nullptr;
  CLI::Option* modeOption = nullptr;
  CLI::Option* bandOption = nullptr;
  CLI::Option* fourOption = nullptr;
  CLI::Option* rOption = nullptr;
};

void AddJobOptions(CLI::App& app, JobOptions& options);

// The settings record: the --settings file when given (else all zero with
// the defaults above), with every option the user gave written over it.
host::JobSettings BuildSettings(const JobOptions& options);

}  // namespace inkband::tool
