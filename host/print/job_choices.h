// From dialog choices to a job: whether the plane table has planes for a
// combination, the quality code a print-quality level gives on a media that
// lacks the level's own code, and the settings record the choices make.
#pragma once

#include <cstdint>

#include "print/job_settings.h"
#include "print/print_choices.h"

namespace inkband::host {

// Whether the plane table has planes for the combination (the four-plane
// override never removes any). model must be 410-413.
bool HasPlanes(int16_t model, int16_t media, int16_t quality, bool grey) noexcept;

// The quality code a level gives on a media: QualityCodeFor(level) when the
// table has planes for it, else the nearest code that has (high falls back
// towards fewer levels, draft towards more). -1 when no quality code has
// planes, which no media of the table does.
int16_t QualityCodeOnMedia(QualityLevel level, int16_t model, int16_t media, bool grey) noexcept;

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
