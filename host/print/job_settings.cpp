#include "print/job_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/host_error.h"
#include "print/job_choices.h"

namespace inkband::host {

JobSettings LoadSettingsFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw HostError(path + ": cannot open (" + std::strerror(errno) + ")");
  JobSettings settings;
  uint8_t extra = 0;
  const size_t got = std::fread(settings.record.data(), 1, settings.record.size(), file);
  const bool longer = got == settings.record.size() && std::fread(&extra, 1, 1, file) == 1;
  const int error = std::ferror(file) != 0 ? errno : 0;
  std::fclose(file);
  if (error != 0) throw HostError(path + ": cannot read (" + std::strerror(error) + ")");
  if (got != settings.record.size() || longer) {
    throw HostError(path + ": a settings record is exactly " + std::to_string(kSettingsSize) +
                    " bytes, this file has " + (longer ? "more" : std::to_string(got)));
  }
  return settings;
}

bool IsListedMediaCode(int code) noexcept {
  for (int16_t c : kMediaCodes) {
    if (c == code) return true;
  }
  return false;
}

bool IsListedQualityCode(int code) noexcept {
  for (int16_t c : kQualityCodes) {
    if (c == code) return true;
  }
  return false;
}

const char* InkLetters(int planeCount) noexcept { return ColourList(planeCount).data(); }

std::string JobLayout::Inks() const { return InkLetters(planeCount); }

JobFormatInput JobSettings::FormatInput() const noexcept {
  return {modelCode,
          Field(kFieldMediaCode),
          Field(kFieldGreyMode),
          Field(kFieldQualityCode),
          Field(kFieldBandResolution),
          Field(kFieldSequenceMode),
          Field(kFieldFourPlaneOverride)};
}

std::string WorkingCombinations(int16_t modelCode, bool grey) {
  std::string out;
  for (int16_t media : kMediaCodes) {
    std::string qualities;
    for (int16_t quality : QualityCodesWithPlanes(modelCode, media, grey)) {
      if (!qualities.empty()) qualities += ',';
      qualities += std::to_string(quality);
    }
    if (qualities.empty()) continue;
    if (!out.empty()) out += "; ";
    out += "media " + std::to_string(media) + " quality " + qualities;
  }
  return out;
}

JobLayout DescribeJob(const JobSettings& settings) {
  const JobFormatInput input = settings.FormatInput();
  const JobFormat format = FormatJob(input);
  const std::string model = "model " + std::to_string(input.modelCode);
  switch (format.fault) {
    case JobFormatFault::kNone:
      break;
    case JobFormatFault::kModelCode:
      throw HostError(model + " is not one of 410, 411, 412, 413");
    case JobFormatFault::kNoPlanes: {
      const bool grey = format.greyFlag == 1;
      throw HostError(model + " has no planes for media " + std::to_string(input.mediaCode) +
                      ", quality " + std::to_string(input.qualityCode) +
                      (grey ? " in grey" : " in colour") +
                      "; combinations that work: " + WorkingCombinations(input.modelCode, grey));
    }
    case JobFormatFault::kBitsPerPixel:
      throw HostError(model + ": unsupported bits per pixel");
  }
  JobLayout layout;
  layout.planeCount = format.planeCount;
  layout.bitsPerPixel = format.bitsPerPixel;
  layout.bandHeight = format.bandHeight;
  layout.sequenceMode = format.sequenceMode;
  layout.dpi = format.dpi;
  for (int slot = 0; slot < layout.planeCount; ++slot) {
    const PlaneFormat& plane = format.planes[slot];
    layout.planes[static_cast<size_t>(slot)] = PlaneSpec{plane.ink, plane.levels, plane.kind};
  }
  return layout;
}

}  // namespace inkband::host
