#include "job_request.h"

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

host::UserChoices ChoicesOf(const JobRequest& request) {
  host::UserChoices choices;
  choices.model = request.modelCode;
  choices.media = host::MediaCodeForKeyword(request.mediaType).value_or(-1);
  if (request.qualityCode != kQualityCodeAuto) {
    choices.qualityCode = QualityCodeOfKeyword(request.qualityCode).value_or(-1);
  }
  choices.printQuality = request.printQuality;
  choices.grey = request.monochrome;
  choices.fourPlanes = request.fourPlanes;
  choices.bandResolution = kResolutionDpi;
  return choices;
}

JobDecision DecideJob(const JobRequest& request) {
  JobDecision decision;
  if (request.xdpi != kResolutionDpi || request.ydpi != kResolutionDpi) {
    decision.message = "printer-resolution " + std::to_string(request.xdpi) + "x" +
                       std::to_string(request.ydpi) + "dpi is not supported; the printer prints " +
                       std::to_string(kResolutionDpi) + "x" + std::to_string(kResolutionDpi) +
                       "dpi only";
    return decision;
  }
  const host::ChoiceDecision choice = host::DecideChoices(ChoicesOf(request));
  switch (choice.fault) {
    case host::ChoiceFault::kNone:
      decision.settings = choice.settings;
      decision.accepted = true;
      return decision;
    case host::ChoiceFault::kModel:
      decision.message = "model " + std::to_string(request.modelCode) + " is not one of 410 to 413";
      return decision;
    case host::ChoiceFault::kMedia:
      decision.message = "media-type '" + request.mediaType + "' is not supported; choose one of " +
                         MediaTypeList();
      return decision;
    case host::ChoiceFault::kQualityCode:
      decision.message = std::string(kQualityCodeAttribute) + " '" + request.qualityCode +
                         "' is not supported; choose " + QualityCodeChoices();
      return decision;
    case host::ChoiceFault::kPrintQuality:
      decision.message = "print-quality " + std::to_string(request.printQuality) +
                         " is not supported; choose draft (3), normal (4) or high (5)";
      return decision;
    case host::ChoiceFault::kNoPlanesForCode:
    case host::ChoiceFault::kNoPlanesOnMedia:
      break;
  }
  std::string codes;
  for (int16_t code : choice.workingCodes) {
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
