#include "job_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <span>
#include <string>

namespace inkband::tool {

namespace {

// Refuses a code that is not in the table, saying which codes are; a number
// too large for any code is refused the same way, not as unreadable.
CLI::Validator ListedCode(const std::string& what, std::span<const int16_t> codes) {
  std::string list;
  for (const int16_t c : codes) list += (list.empty() ? "" : ", ") + std::to_string(c);
  return CLI::Validator(
      [what, codes, list](const std::string& text) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text.c_str(), &end, 10);
        const bool number = !text.empty() && *end == '\0' && errno == 0;
        if (number && std::find(codes.begin(), codes.end(), value) != codes.end()) {
          return std::string();
        }
        return text + " is not " + what + " (the codes are " + list + ")";
      },
      "{" + list + "}");
}

}  // namespace

void AddJobOptions(CLI::App& app, JobOptions& o) {
  const std::string group = "Job options";
  app.add_option("--model", o.model, "Printer model code")
      ->check(CLI::Range(host::kFirstModelCode, host::kLastModelCode))
      ->capture_default_str()
      ->group(group);
  o.mediaOption = app.add_option("--media", o.media, "Media code (0 plain paper)")
                      ->check(ListedCode("a media code", host::kMediaCodes))
                      ->capture_default_str()
                      ->group(group);
  o.qualityOption = app.add_option("--quality", o.quality, "Print quality code")
                        ->check(ListedCode("a quality code", host::kQualityCodes))
                        ->capture_default_str()
                        ->group(group);
  o.greyOption = app.add_flag("--grey", o.grey, "Grey printing (black ink alone)")->group(group);
  o.modeOption = app.add_option("--mode", o.mode,
                                "Call-sequence mode: 0 pages end with a flush, 1 with a form "
                                "feed (and 8-line bands)")
                     ->check(CLI::Range(0, 1))
                     ->capture_default_str()
                     ->group(group);
  o.bandOption =
      app.add_option(
             "--band-resolution", o.bandResolution,
             "Band resolution: 300 prints at 300 dpi in 8-line bands, anything else at 600 dpi")
          ->check(CLI::Range(1, 32767))
          ->capture_default_str()
          ->group(group);
  o.fourOption = app.add_flag("--four-planes", o.fourPlanes,
                              "Four six-level planes on plain paper at quality 0")
                     ->group(group);
  o.rOption = app.add_option("--r-command", o.rCommand,
                             "Page header ESC ( r selector: 1, 2, 10 (none) or other")
                  ->check(CLI::Range(0, 32767))
                  ->capture_default_str()
                  ->group(group);
  app.add_flag("--fill-seventh", o.fillSeventh,
               "Put the red part of the colour on the seventh plane (it stays empty otherwise)")
      ->group(group);
  app.add_option("--settings", o.settingsFile,
                 "Raw 190-byte settings record; options given as well override its fields")
      ->group(group);
}

host::JobSettings BuildSettings(const JobOptions& o) {
  using host::JobSettings;
  const bool raw = !o.settingsFile.empty();
  JobSettings settings = raw ? host::LoadSettingsFile(o.settingsFile) : JobSettings{};
  settings.modelCode = static_cast<int16_t>(o.model);
  // Without a record every field takes its option's value, given or default.
  auto put = [&](const CLI::Option* given, int offset, int value) {
    if (!raw || given->count() > 0) settings.SetField(offset, static_cast<int16_t>(value));
  };
  put(o.mediaOption, host::kFieldMediaCode, o.media);
  put(o.qualityOption, host::kFieldQualityCode, o.quality);
  put(o.greyOption, host::kFieldGreyMode, o.grey ? 1 : 0);
  put(o.modeOption, host::kFieldSequenceMode, o.mode);
  put(o.bandOption, host::kFieldBandResolution, o.bandResolution);
  put(o.fourOption, host::kFieldFourPlaneOverride, o.fourPlanes ? 1 : 0);
  put(o.rOption, host::kFieldRCommandMode, o.rCommand);
  return settings;
}

}  // namespace inkband::tool
