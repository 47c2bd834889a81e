#include "print/media_type_label.h"

#include <utility>
#include <vector>

#include "print/job_choices.h"
#include "print/job_settings.h"

namespace inkband::host {

const LabelLanguage kLabelLanguages[9] = {
    {"en", "Plain paper", "Media", "or", "{}-level"},
    {"de", "Normalpapier", "Medium", "oder", "{}-stufig"},
    {"es", "Papel normal", "Soporte", "o", "{} niveles"},
    {"fr", "Papier ordinaire", "Support", "ou", "{} niveaux"},
    {"it", "Carta comune", "Supporto", "o", "{} livelli"},
    {"ja", "\u666e\u901a\u7d19", "\u7528\u7d19", "\u307e\u305f\u306f", "{}\u968e\u8abf"},
    {"pt_BR", "Papel comum", "M\u00eddia", "ou", "{} n\u00edveis"},
    {"ru", "\u041e\u0431\u044b\u0447\u043d\u0430\u044f \u0431\u0443\u043c\u0430\u0433\u0430",
     "\u041d\u043e\u0441\u0438\u0442\u0435\u043b\u044c", "\u0438\u043b\u0438", "{} \u0443\u0440."},
    {"zh_CN", "\u666e\u901a\u7eb8", "\u4ecb\u8d28", "\u6216", "{}\u7ea7"},
};

namespace {

enum class Detail { kAll, kUnusualLevels, kCodesOnly };

std::string Levels(const LabelLanguage& language, const std::string& count) {
  std::string text = language.levels;
  const size_t at = text.find("{}");
  return at == std::string::npos ? text : text.replace(at, 2, count);
}

// A PPD choice's text holds at most 80 bytes.
constexpr size_t kMaxLabel = 80;
// The levels most planes have, left unsaid when the label would be too long.
constexpr int kUsualLevels = 6;

// What one quality code prints on the media, over the models: their colour
// lists and levels, each once, in model order, "or" between those that differ.
std::string PrintsAt(int16_t mediaCode, int16_t quality, Detail detail,
                     const LabelLanguage& language) {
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
  const std::string alternative = std::string(" ") + language.alternative + " ";
  std::string out;
  for (const std::string& i : inks) out += (out.empty() ? "" : alternative) + i;
  if (detail == Detail::kUnusualLevels && levels.size() == 1 && levels[0] == kUsualLevels) {
    return out;
  }
  std::string levelText;
  for (int l : levels) levelText += (levelText.empty() ? "" : alternative) + std::to_string(l);
  return out + " " + Levels(language, levelText);
}

// The quality code an entry's list ("Q5, Q10") starts with.
int16_t FirstCode(const std::string& codes) {
  return static_cast<int16_t>(std::stoi(codes.substr(1, codes.find(',') - 1)));
}

std::string Label(int16_t mediaCode, Detail detail, const LabelLanguage& language) {
  // Quality codes that print alike share one entry.
  std::vector<std::pair<std::string, std::string>> entries;  // what it prints, the codes
  for (int16_t quality : kQualityCodes) {
    // Grouped by all there is to say, whatever the label says of it.
    const std::string prints = PrintsAt(mediaCode, quality, Detail::kAll, language);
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
  std::string label = mediaCode == 0
                          ? std::string(language.plainPaper)
                          : std::string(language.media) + " " + std::to_string(mediaCode);
  if (detail == Detail::kCodesOnly) {
    const char* separator = " (";
    for (const auto& entry : entries) {
      label += separator + entry.second;
      separator = "; ";
    }
    return label + ")";
  }
  const char* separator = ", ";
  for (const auto& [what, codes] : entries) {
    label +=
        separator + PrintsAt(mediaCode, FirstCode(codes), detail, language) + " (" + codes + ")";
    separator = "; ";
  }
  return label;
}

}  // namespace

std::string MediaTypeLabel(int16_t mediaCode, const LabelLanguage& language) {
  for (Detail detail : {Detail::kAll, Detail::kUnusualLevels}) {
    std::string label = Label(mediaCode, detail, language);
    if (label.size() <= kMaxLabel) return label;
  }
  return Label(mediaCode, Detail::kCodesOnly, language);
}

}  // namespace inkband::host
