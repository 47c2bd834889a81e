#include "job_request.h"

#include "image/host_error.h"

namespace inkband::app {

namespace {

constexpr const char* kCodePrefix = "code-";
constexpr host::QualityLevel kLevels[] = {host::QualityLevel::kDraft, host::QualityLevel::kNormal,
                                          host::QualityLevel::kHigh};

host::JobSettings SettingsFor(int modelCode, int16_t media, int16_t quality, bool grey,
                              bool fourPlanes) {
  host::JobSettings settings;
  settings.modelCode = static_cast<int16_t>(modelCode);
  settings.SetField(host::kFieldMediaCode, media);
  settings.SetField(host::kFieldQualityCode, quality);
  settings.SetField(host::kFieldGreyMode, grey ? 1 : 0);
  // Pages end with a flush; 16-line bands at the job's 600 dpi.
  settings.SetField(host::kFieldSequenceMode, 0);
  settings.SetField(host::kFieldBandResolution, kResolutionDpi);
  settings.SetField(host::kFieldFourPlaneOverride, fourPlanes ? 1 : 0);
  return settings;
}

bool Prints(const host::JobSettings& settings) {
  try {
    host::DescribeJob(settings);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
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
  int16_t quality = host::QualityCodeFor(request.quality);
  const bool byCode = request.qualityCode != kQualityCodeAuto;
  if (byCode) {
    const std::optional<int16_t> code = QualityCodeOfKeyword(request.qualityCode);
    if (!code) {
      decision.message = std::string(kQualityCodeAttribute) + " '" + request.qualityCode +
                         "' is not supported; choose auto or code-0, code-5, code-10, code-15, "
                         "code-20";
      return decision;
    }
    quality = *code;
  }
  decision.settings =
      SettingsFor(request.modelCode, *media, quality, request.monochrome, request.fourPlanes);
  if (Prints(decision.settings)) {
    decision.accepted = true;
    return decision;
  }
  // Name what does work with this media type, in the client's own terms.
  std::string levels;
  for (host::QualityLevel level : kLevels) {
    if (!Prints(SettingsFor(request.modelCode, *media, host::QualityCodeFor(level),
                            request.monochrome, request.fourPlanes))) {
      continue;
    }
    if (!levels.empty()) levels += ", ";
    levels += host::QualityLevelName(level);
  }
  std::string codes;
  for (int16_t code : host::kQualityCodes) {
    if (!Prints(
            SettingsFor(request.modelCode, *media, code, request.monochrome, request.fourPlanes))) {
      continue;
    }
    if (!codes.empty()) codes += ", ";
    codes += kCodePrefix + std::to_string(code);
  }
  const std::string asked = byCode ? std::string(kQualityCodeAttribute) + " " + request.qualityCode
                                   : std::string("print-quality ") +
                                         host::QualityLevelName(request.quality) +
                                         " (quality code " + std::to_string(quality) + ")";
  decision.message =
      "model " + std::to_string(request.modelCode) + " cannot print media-type " +
      request.mediaType + " with " + asked + (request.monochrome ? " in monochrome" : " in color") +
      "; " + (levels.empty() ? "no print-quality works with it" : "use print-quality " + levels) +
      " (" + kQualityCodeAttribute + ": " + codes + ")";
  return decision;
}

}  // namespace inkband::app
