#include "print/media_type_label.h"

#include <utility>
#include <vector>

#include "print/job_choices.h"
#include "print/job_settings.h"

namespace inkband::host {

namespace {

// A PPD choice's text holds at most 80 bytes.
constexpr size_t kMaxLabel = 80;
// The levels most planes have, left unsaid when the label would be too long.
constexpr int kUsualLevels = 6;

// What one quality code prints on the media, over the models: their colour
// lists and levels, each once, in model order, "or" between those that differ.
std::string PrintsAt(int16_t mediaCode, int16_t quality, bool sayUsualLevels) {
  std::vector<std::string> inks;
  std::vector<int> levels;
  for (int16_t model = kFirstModelCode; model <= kLastModelCode; ++model) {
    if (!HasPlanes(model, mediaCode, quality, false)) continue;
    JobSettings settings;
    settings.modelCode = model;
    settings.SetField(kFieldMediaCode, mediaCode);
    settings.SetField(kFieldQualityCode, quality);
    const JobLayout layout = DescribeJob(settings);
    bool seen = false;
    for (const std::string& i : inks) seen = seen || i == layout.Inks();
    if (!seen) inks.push_back(layout.Inks());
    seen = false;
    for (int l : levels) seen = seen || l == layout.planes[0].levels;
    if (!seen) levels.push_back(layout.planes[0].levels);
  }
  if (inks.empty()) return "";
  std::string out;
  for (const std::string& i : inks) out += (out.empty() ? "" : " or ") + i;
  if (!sayUsualLevels && levels.size() == 1 && levels[0] == kUsualLevels) return out;
  std::string levelText;
  for (int l : levels) levelText += (levelText.empty() ? "" : " or ") + std::to_string(l);
  return out + " " + levelText + "-level";
}

std::string Label(int16_t mediaCode, bool sayUsualLevels) {
  // Quality codes that print alike share one entry.
  std::vector<std::pair<std::string, std::string>> entries;  // what it prints, the codes
  for (int16_t quality : kQualityCodes) {
    const std::string prints = PrintsAt(mediaCode, quality, sayUsualLevels);
    if (prints.empty()) continue;
    const std::string code = "Q" + std::to_string(quality);
    bool merged = false;
    for (auto& [what, codes] : entries) {
      if (what == prints) {
        codes += ", " + code;
        merged = true;
      }
    }
    if (!merged) entries.emplace_back(prints, code);
  }
  std::string label = mediaCode == 0 ? "Plain paper" : "Media " + std::to_string(mediaCode);
  const char* separator = ", ";
  for (const auto& [what, codes] : entries) {
    label += separator + what + " (" + codes + ")";
    separator = "; ";
  }
  return label;
}

}  // namespace

std::string MediaTypeLabel(int16_t mediaCode) {
  std::string label = Label(mediaCode, true);
  if (label.size() > kMaxLabel) label = Label(mediaCode, false);
  return label;
}

}  // namespace inkband::host
