// From a user's choices to a job: the one decision both drivers hand their
// parsed choices to. It checks the model, media and quality against the plane
// table, maps a print-quality level onto a quality code the media has, and
// gives the settings record or the reason the library would refuse the job.
// Each driver words the refusal in the names its users see.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "print/job_settings.h"
#include "print/print_choices.h"

namespace inkband::host {

// Whether the plane table has planes for the combination (the four-plane
// override never removes any). model must be 410-413.
bool HasPlanes(int16_t model, int16_t media, int16_t quality, bool grey) noexcept;

// The listed quality codes that have planes for the model and media, in
// table order.
std::vector<int16_t> QualityCodesWithPlanes(int16_t model, int16_t media, bool grey);

// The quality code a level gives on a media: QualityCodeFor(level) when the
// table has planes for it, else the nearest code that has (high falls back
// towards fewer levels, draft towards more). -1 when no quality code has
// planes, which no media of the table does.
int16_t QualityCodeOnMedia(QualityLevel level, int16_t model, int16_t media, bool grey) noexcept;

// IPP print-quality values, which both drivers receive: 3 draft, 4 normal,
// 5 high. 0 stands for "not given" and prints as normal.
inline constexpr int kPrintQualityNotGiven = 0;
std::optional<QualityLevel> QualityLevelOfPrintQuality(int64_t printQuality) noexcept;

// What a user chose, as plain numbers, before any check. The codes are as wide as the drivers'
// inputs, so nothing is cut before it is checked; a driver passes -1 for a name that names no code.
struct UserChoices {
  int model = kFirstModelCode;
  int64_t media = 0;
  // A quality code chosen by name; without one, printQuality decides.
  std::optional<int64_t> qualityCode;
  int64_t printQuality = kPrintQualityNotGiven;
  bool grey = false;
  bool fourPlanes = false;
  int16_t bandResolution = 600;  // 300 gives 8-line bands
};

enum class ChoiceFault {
  kNone,
  kModel,            // not 410-413
  kMedia,            // not a listed media code
  kQualityCode,      // not a listed quality code
  kPrintQuality,     // not draft, normal, high or not given
  kNoPlanesForCode,  // the chosen quality code has no planes on the media
  kNoPlanesOnMedia,  // no quality code has planes on the media
};

struct ChoiceDecision {
  ChoiceFault fault = ChoiceFault::kNone;
  JobSettings settings;  // the job's settings when fault is kNone
  int16_t quality = -1;  // the quality code the job prints with, or was refused at
  // kNoPlanesForCode: the quality codes that do have planes on the media.
  std::vector<int16_t> workingCodes;
};

ChoiceDecision DecideChoices(const UserChoices& choices);

// Checked choices, as the settings record holds them.
struct JobChoices {
  int16_t model = kFirstModelCode;
  int16_t media = 0;
  int16_t quality = 0;
  bool grey = false;
  int16_t bandResolution = 600;  // 300 gives 8-line bands
  bool fourPlanes = false;
};

// The settings record of those choices: the record `inkband print` builds
// from the same options, so that both print the same bytes.
JobSettings SettingsFor(const JobChoices& choices) noexcept;

}  // namespace inkband::host
