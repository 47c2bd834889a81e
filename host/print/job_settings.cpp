#include "print/job_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/plane_config.h"
#include "image/host_error.h"

namespace inkband::host {

JobSettings LoadSettingsFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw HostError(path + ": cannot open (" + std::strerror(errno) + ")");
  JobSettings settings;
  uint8_t extra = 0;
  const size_t got = std::fread(settings.record.data(), 1, settings.record.size(), file);
  const bool longer = got == settings.record.size() && std::fread(&extra, 1, 1, file) == 1;
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw HostError(path + ": cannot read settings record");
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

const char* InkLetters(int planeCount) noexcept {
  switch (planeCount) {
    case 4:
      return "CMYK";
    case 6:
      return "CMYKcm";
    case 7:
      return "CMYKcmR";
    default:
      return "K";
  }
}

std::string JobLayout::Inks() const { return InkLetters(planeCount); }

namespace {

struct Keys {
  int16_t modelClass, media, grey, quality;
};

Keys KeysOf(int16_t modelCode, int16_t mediaCode, int16_t greyMode, int16_t qualityCode) {
  return {ConfigModelClass(modelCode), ConfigMediaIndex(mediaCode), ConfigGreyFlag(greyMode),
          ConfigQualityIndex(qualityCode)};
}

uint16_t PlaneCount(const Keys& k) {
  return ConfigPlaneCount(k.modelClass, k.media, k.grey, k.quality);
}

}  // namespace

std::string WorkingCombinations(int16_t modelCode, bool grey) {
  std::string out;
  for (int16_t media : kMediaCodes) {
    std::string qualities;
    for (int16_t quality : kQualityCodes) {
      const uint16_t count = PlaneCount(KeysOf(modelCode, media, grey ? 1 : 0, quality));
      if (count == 0 || count == kInvalidDescriptor) continue;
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
  const int16_t model = settings.modelCode;
  if (model < kFirstModelCode || model > kLastModelCode) {
    throw HostError("model " + std::to_string(model) + " is not one of 410, 411, 412, 413");
  }
  const int16_t mediaCode = settings.Field(kFieldMediaCode);
  const int16_t greyMode = settings.Field(kFieldGreyMode);
  const int16_t qualityCode = settings.Field(kFieldQualityCode);
  const Keys keys = KeysOf(model, mediaCode, greyMode, qualityCode);
  const uint16_t count = PlaneCount(keys);
  if (count == 0 || count == kInvalidDescriptor || count > OUTPUT_MAX_PLANES) {
    const bool grey = keys.grey == 1;
    throw HostError("model " + std::to_string(model) + " has no planes for media " +
                    std::to_string(mediaCode) + ", quality " + std::to_string(qualityCode) +
                    (grey ? " in grey" : " in colour") +
                    "; combinations that work: " + WorkingCombinations(model, grey));
  }
  JobLayout layout;
  layout.planeCount = count;
  layout.bitsPerPixel = ConfigBitsPerPixel(keys.modelClass, keys.media, keys.grey, keys.quality, 0);
  for (int slot = 0; slot < layout.planeCount; ++slot) {
    const PlaneConfigEntry entry =
        ConfigDescriptor(keys.modelClass, keys.media, keys.grey, keys.quality, slot);
    PlaneSpec& plane = layout.planes[slot];
    plane.levels = ConfigLevels(entry);
    plane.kind = static_cast<int16_t>(
        ConfigPlaneKind(keys.modelClass, keys.media, keys.grey, keys.quality, slot));
  }
  // The library's four-plane override: plain media, quality 0, and the flag
  // give four six-level planes whatever the table says.
  if (keys.media == 0 && keys.quality == 0 && settings.Field(kFieldFourPlaneOverride) != 0) {
    layout.planeCount = 4;
    for (PlaneSpec& plane : layout.planes) plane = PlaneSpec{};
    for (int slot = 0; slot < 4; ++slot) layout.planes[slot] = PlaneSpec{0, 6, kPlaneSixLevel};
  }
  // Plane counts without a colour list of their own are announced as "K".
  const std::string inks = InkLetters(layout.planeCount);
  for (int slot = 0; slot < layout.planeCount; ++slot) {
    layout.planes[slot].ink = slot < static_cast<int>(inks.size()) ? inks[slot] : 'K';
  }
  layout.sequenceMode = settings.Field(kFieldSequenceMode) == 1 ? 1 : 0;
  layout.bandHeight =
      layout.sequenceMode == 1 || settings.Field(kFieldBandResolution) == 300 ? 8 : 16;
  layout.dpi = settings.Field(kFieldBandResolution) == 300 ? 300 : 600;
  if (layout.bitsPerPixel != 1 && layout.bitsPerPixel != 2 && layout.bitsPerPixel != 4) {
    throw HostError("model " + std::to_string(model) + ": unsupported " +
                    std::to_string(layout.bitsPerPixel) + " bits per pixel");
  }
  return layout;
}

}  // namespace inkband::host
