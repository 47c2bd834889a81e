#include "print/job_choices.h"

#include <iterator>

#include "config/job_format.h"

namespace inkband::host {

bool HasPlanes(int16_t model, int16_t media, int16_t quality, bool grey) noexcept {
  JobFormatInput input{};
  input.modelCode = model;
  input.mediaCode = media;
  input.greyMode = grey ? 1 : 0;
  input.qualityCode = quality;
  return FormatJob(input).fault == JobFormatFault::kNone;
}

int16_t QualityCodeOnMedia(QualityLevel level, int16_t model, int16_t media, bool grey) noexcept {
  // Quality codes from the most to the least wanted for each level; the first
  // is the level's own code. 0 prints with the most planes and levels, 15
  // and 20 with two-level dots.
  static constexpr int16_t kHigh[] = {0, 5, 10, 15, 20};
  static constexpr int16_t kNormal[] = {10, 5, 15, 0, 20};
  static constexpr int16_t kDraft[] = {15, 20, 10, 5, 0};
  const int16_t* order = level == QualityLevel::kHigh    ? kHigh
                         : level == QualityLevel::kDraft ? kDraft
                                                         : kNormal;
  for (size_t i = 0; i < std::size(kHigh); ++i) {
    if (HasPlanes(model, media, order[i], grey)) return order[i];
  }
  return -1;
}

JobSettings SettingsFor(const JobChoices& c) noexcept {
  JobSettings settings;
  settings.modelCode = c.model;
  settings.SetField(kFieldMediaCode, c.media);
  settings.SetField(kFieldQualityCode, c.quality);
  settings.SetField(kFieldGreyMode, c.grey ? 1 : 0);
  settings.SetField(kFieldBandResolution, c.bandResolution);
  settings.SetField(kFieldFourPlaneOverride, c.fourPlanes ? 1 : 0);
  return settings;
}

}  // namespace inkband::host
