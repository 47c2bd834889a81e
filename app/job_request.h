// What an IPP client asked for, turned into the library's job settings. The
// choices arrive as IPP names (media-type, print-quality, print-color-mode,
// printer-resolution and this driver's vendor attributes) and leave as a
// settings record and model code, or as the message the client sees in
// job-state-message when the library would refuse them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "print/job_choices.h"
#include "print/job_settings.h"

namespace inkband::app {

// The one resolution a job prints at: the stream carries no resolution of its
// own and one raster pixel is one dot, so a raster at any other resolution
// would come out at the wrong size.
inline constexpr int kResolutionDpi = 600;

// Vendor attributes (each also has -default and -supported on the printer).
inline constexpr const char* kQualityCodeAttribute = "inkband-quality-code";
inline constexpr const char* kFourPlanesAttribute = "inkband-four-planes";
// inkband-quality-code: "auto" follows print-quality; "code-N" names a
// quality code of the plane table directly.
inline constexpr const char* kQualityCodeAuto = "auto";

struct JobRequest {
  int modelCode = host::kFirstModelCode;
  std::string mediaType = "stationery";
  int printQuality = host::kPrintQualityNotGiven;  // IPP print-quality: 3, 4 or 5
  std::string qualityCode = kQualityCodeAuto;      // inkband-quality-code
  bool monochrome = false;
  bool fourPlanes = false;
  int xdpi = kResolutionDpi;
  int ydpi = kResolutionDpi;
};

struct JobDecision {
  bool accepted = false;
  host::JobSettings settings;
  std::string message;  // why it was refused, for job-state-message
};

// The inkband-quality-code keywords: "auto", then "code-N" for every listed
// quality code.
std::vector<std::string> QualityCodeKeywords();
// The code a "code-N" keyword names; nullopt for "auto" or an unknown one.
std::optional<int16_t> QualityCodeOfKeyword(const std::string& keyword);

// The request's IPP names as the plain choices the job decision takes: a
// media-type or inkband-quality-code keyword that names no code becomes -1.
host::UserChoices ChoicesOf(const JobRequest& request);

// The settings for a request, or the reason the job cannot print: an unknown
// media type or quality code, a resolution other than 600 dpi, or an
// inkband-quality-code without planes for the model and media (the message
// then names the codes that do work). print-quality alone always prints: a
// level the media lacks falls back to the nearest quality it has.
JobDecision DecideJob(const JobRequest& request);

}  // namespace inkband::app
