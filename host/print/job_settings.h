// A print job's settings as the library sees them (the 190-byte settings
// record and the model code) and what they mean for the host: the job's
// planes, their inks, levels, bits per pixel and packing, and the band height.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/job_format.h"
#include "inkband/output.h"
#include "job/settings_record.h"

namespace inkband::host {

inline constexpr int kSettingsSize = OUTPUT_PARAMS_SIZE;

// Byte offsets of the interpreted fields of the settings record.
enum SettingsField : int {
  kFieldMediaCode = kParamMediaCode,
  kFieldGreyMode = kParamGreyMode,
  kFieldBandResolution = kParamBandResolution,
  kFieldSequenceMode = kParamSequenceMode,
  kFieldQualityCode = kParamQualityCode,
  kFieldFourPlaneOverride = kParamFourPlaneOverride,
  kFieldRCommandMode = kParamRCommandMode,
};

// The model range, and the media and quality codes that select a table row
// or column of their own (every other code behaves like media 0 or quality
// 20), as the library's job rules give them.
using inkband::kFirstModelCode;
using inkband::kLastModelCode;
using inkband::kMediaCodes;
using inkband::kQualityCodes;

struct JobSettings {
  int16_t modelCode = kFirstModelCode;
  std::array<uint8_t, kSettingsSize> record{};

  int16_t Field(int offset) const noexcept { return ParamsField(record.data(), offset); }
  // The fields that decide the job's format, with the model code.
  JobFormatInput FormatInput() const noexcept;
  void SetField(int offset, int16_t value) noexcept {
    SetParamsField(record.data(), offset, value);
  }
};

// Loads a raw 190-byte settings record; throws HostError "PATH: problem".
JobSettings LoadSettingsFile(const std::string& path);

bool IsListedMediaCode(int code) noexcept;
bool IsListedQualityCode(int code) noexcept;

struct PlaneSpec {
  char ink = 0;         // 'C', 'M', 'Y', 'K', 'c', 'm', 'R'
  uint16_t levels = 0;  // a pixel takes levels 0 to levels - 1
  int16_t kind = 0;     // PlaneKind: 0 unpacked, 1 five-level, 2 six-level dot packing
};

struct JobLayout {
  int planeCount = 0;
  int bitsPerPixel = 0;  // the same for every plane
  int bandHeight = 16;
  int sequenceMode = 0;  // 0: pages end with OutputFlush; 1: with OutputFormFeed
  // Dots per inch, across and down: the printer prints at its band
  // resolution, 300 when that field says 300 and 600 otherwise.
  int dpi = 600;
  std::array<PlaneSpec, OUTPUT_MAX_PLANES> planes{};

  std::string Inks() const;  // "CMYKcm", the colour list of the stream
};

// The ink letters of the colour list for a plane count ("K" for a count
// without a list of its own).
const char* InkLetters(int planeCount) noexcept;

// The layout the library gives these settings. Throws HostError when the
// model code is outside 410-413 or the combination has no planes; the
// message lists the media/quality codes that do work for the model.
JobLayout DescribeJob(const JobSettings& settings);

// "media 0: quality 0, 10, 15, 20; media 28: ..." for a model and grey mode.
std::string WorkingCombinations(int16_t modelCode, bool grey);

}  // namespace inkband::host
