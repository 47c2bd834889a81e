#include "job_request.h"

#include "print/job_choices.h"

namespace inkband::app {

namespace {

constexpr const char* kCodePrefix = "code-";

// "auto or code-0, code-5, ...": every inkband-quality-code keyword.
std::string QualityCodeChoices() {
  std::string out = std::string(kQualityCodeAuto) + " or";
  for (int16_t code : host::kQualityCodes) {
    out += (code == host::kQualityCodes[0] ? " " : ", ") + (kCodePrefix + std::to_string(code));
  }
  return out;
}

std::string MediaTypeList() {
  std::string out;
  for (int16_t code : host::kMediaCodes) {
    if (!out.empty()) out += ", ";
    out += host::MediaTypeKeyword(code);
  }
  return out;
}

}  // namespace

std::vector<std::string> QualityCodeKeywords() {
  std::vector<std::string> out{kQualityCodeAuto};
  for (int16_t code : host::kQualityCodes) out.push_back(kCodePrefix + std::to_string(code));
  return out;
}

std::optional<int16_t> QualityCodeOfKeyword(const std::string& keyword) {
  for (int16_t code : host::kQualityCodes) {
    if (keyword == kCodePrefix + std::to_string(code)) return code;
  }
  return std::nullopt;
}

JobDecision DecideJob(const JobRequest& request) {
  JobDecision decision;
  if (request.modelCode < host::kFirstModelCode || request.modelCode > host::kLastModelCode) {
    decision.message = "model " + std::to_string(request.modelCode) + " is not one of 410 to 413";
    return decision;
  }
  const std::optional<int16_t> media = host::MediaCodeForKeyword(request.mediaType);
  if (!media) {
    decision.message =
        "media-type '" + request.mediaType + "' is not supported; choose one of " + MediaTypeList();
    return decision;
  }
  if (request.xdpi != kResolutionDpi || request.ydpi != kResolutionDpi) {
    decision.message = "printer-resolution " + std::to_string(request.xdpi) + "x" +
                       std::to_string(request.ydpi) + "dpi is not supported; the printer prints " +
                       std::to_string(kResolutionDpi) + "x" + std::to_string(kResolutionDpi) +
                       "dpi only";
    return decision;
  }
  const auto model = static_cast<int16_t>(request.modelCode);
  int16_t quality = 0;
  const bool byCode = request.qualityCode != kQualityCodeAuto;
  if (byCode) {
    const std::optional<int16_t> code = QualityCodeOfKeyword(request.qualityCode);
    if (!code) {
      decision.message = std::string(kQualityCodeAttribute) + " '" + request.qualityCode +
                         "' is not supported; choose " + QualityCodeChoices();
      return decision;
    }
    quality = *code;
  } else {
    // A level the media lacks falls back to the nearest quality it has, as
    // the CUPS driver does, so print-quality alone never fails a job.
    quality = host::QualityCodeOnMedia(request.quality, model, *media, request.monochrome);
  }
  if (quality >= 0 && host::HasPlanes(model, *media, quality, request.monochrome)) {
    host::JobChoices choices;
    choices.model = model;
    choices.media = *media;
    choices.quality = quality;
    choices.grey = request.monochrome;
    choices.bandResolution = kResolutionDpi;
    choices.fourPlanes = request.fourPlanes;
    decision.settings = host::SettingsFor(choices);
    decision.accepted = true;
    return decision;
  }
  std::string codes;
  for (int16_t code : host::kQualityCodes) {
    if (!host::HasPlanes(model, *media, code, request.monochrome)) continue;
    if (!codes.empty()) codes += ", ";
    codes += kCodePrefix + std::to_string(code);
  }
  decision.message = "model " + std::to_string(request.modelCode) + " cannot print media-type " +
                     request.mediaType + " with " + kQualityCodeAttribute + " " +
                     request.qualityCode + (request.monochrome ? " in monochrome" : " in color") +
                     "; codes that work: " + (codes.empty() ? "none" : codes) +
                     " (or leave it at auto: print-quality then picks one)";
  return decision;
}

}  // namespace inkband::app
