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

std::vector<int16_t> QualityCodesWithPlanes(int16_t model, int16_t media, bool grey) {
  std::vector<int16_t> codes;
  for (int16_t quality : kQualityCodes) {
    if (HasPlanes(model, media, quality, grey)) codes.push_back(quality);
  }
  return codes;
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

std::optional<QualityLevel> QualityLevelOfPrintQuality(int64_t printQuality) noexcept {
  switch (printQuality) {
    case 3:
      return QualityLevel::kDraft;
    case kPrintQualityNotGiven:
    case 4:
      return QualityLevel::kNormal;
    case 5:
      return QualityLevel::kHigh;
    default:
      return std::nullopt;
  }
}

ChoiceDecision DecideChoices(const UserChoices& c) {
  ChoiceDecision decision;
  if (c.model < kFirstModelCode || c.model > kLastModelCode) {
    decision.fault = ChoiceFault::kModel;
    return decision;
  }
  if (c.media < 0 || c.media > INT16_MAX || !IsListedMediaCode(static_cast<int>(c.media))) {
    decision.fault = ChoiceFault::kMedia;
    return decision;
  }
  const auto model = static_cast<int16_t>(c.model);
  const auto media = static_cast<int16_t>(c.media);
  if (c.qualityCode) {
    const int64_t code = *c.qualityCode;
    if (code < 0 || code > INT16_MAX || !IsListedQualityCode(static_cast<int>(code))) {
      decision.fault = ChoiceFault::kQualityCode;
      return decision;
    }
    decision.quality = static_cast<int16_t>(code);
    if (!HasPlanes(model, media, decision.quality, c.grey)) {
      decision.fault = ChoiceFault::kNoPlanesForCode;
      decision.workingCodes = QualityCodesWithPlanes(model, media, c.grey);
      return decision;
    }
  } else {
    const std::optional<QualityLevel> level = QualityLevelOfPrintQuality(c.printQuality);
    if (!level) {
      decision.fault = ChoiceFault::kPrintQuality;
      return decision;
    }
    // A level the media lacks falls back to the nearest quality it has, so
    // print-quality alone never fails a job on a media of the table.
    decision.quality = QualityCodeOnMedia(*level, model, media, c.grey);
    if (decision.quality < 0) {
      decision.fault = ChoiceFault::kNoPlanesOnMedia;
      return decision;
    }
  }
  decision.settings =
      SettingsFor({model, media, decision.quality, c.grey, c.bandResolution, c.fourPlanes});
  return decision;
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
