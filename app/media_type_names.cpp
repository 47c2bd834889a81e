/*
 * Builds one strings-file text per web page language and hands it to PAPPL. For each language
 * AddMediaTypeNames picks the label words and calls MediaTypeStrings, which reads the
 * administrator's file afresh through ReadNames and writes a line per media code, a given name
 * winning over the built-in label. Faults in the file travel up as HostError and end in
 * AddMediaTypeNames as a message and a false result.
 */
#include "media_type_names.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "base/host_error.h"
#include "print/job_settings.h"
#include "print/media_type_label.h"
#include "print/print_choices.h"

namespace inkband::app {

namespace {

// The languages of PAPPL 1.3's own web page strings; a page in one of them
// would otherwise show the bare keyword.
constexpr const char* kLanguages[] = {"en", "de", "es", "fr", "it", "ja"};

// A name as a strings-file value: quotes and backslashes escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A null file name gives an empty map, so the built-in labels stand.
std::map<int16_t, std::string> ReadNames(const char* namesFile) {
  std::map<int16_t, std::string> names;
  if (namesFile == nullptr) return names;
  std::ifstream in(namesFile);
  if (!in) throw host::HostError(std::string(namesFile) + ": cannot be read");
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t end = line.find_first_of(" \t", start);
    // On a line with a keyword alone, end is npos; the huge count that results just runs to the
    // end of the line, and the missing name is refused below.
    const std::string keyword = line.substr(start, end - start);
    const std::optional<int16_t> code = host::MediaCodeForKeyword(keyword);
    const size_t nameStart = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
    const std::string where = std::string(namesFile) + ":" + std::to_string(number) + ": ";
    if (!code) throw host::HostError(where + "'" + keyword + "' is not a media type of the driver");
    if (nameStart == std::string::npos) throw host::HostError(where + "no name for " + keyword);
    const size_t nameEnd = line.find_last_not_of(" \t\r");
    // A media type named twice keeps the later name.
    names[*code] = line.substr(nameStart, nameEnd + 1 - nameStart);
  }
  return names;
}

}  // namespace

std::string MediaTypeStrings(const char* namesFile, const host::LabelLanguage& language) {
  const std::map<int16_t, std::string> names = ReadNames(namesFile);
  std::string out;
  for (int16_t code : host::kMediaCodes) {
    const auto named = names.find(code);
    out += Quoted("media-type." + host::MediaTypeKeyword(code)) + " = " +
           Quoted(named != names.end() ? named->second : host::MediaTypeLabel(code, language)) +
           ";\n";
  }
  return out;
}

bool AddMediaTypeNames(pappl_system_t* system, const char* namesFile) {
  // PAPPL keeps the pointers for the life of the system.
  static std::vector<std::string> strings;
  strings.clear();
  // Room for all languages up front: growing the vector would move the strings, and a short string
  // can carry its characters inside the object, so pointers already handed out would dangle.
  strings.reserve(std::size(kLanguages));
  for (const char* language : kLanguages) {
    // A language without label words of its own falls back to the first entry.
    const host::LabelLanguage* words = &host::kLabelLanguages[0];
    for (const host::LabelLanguage& l : host::kLabelLanguages) {
      if (std::strcmp(l.code, language) == 0) words = &l;
    }
    try {
      strings.push_back(MediaTypeStrings(namesFile, *words));
    } catch (const host::HostError& e) {
      std::fprintf(stderr, "inkband-printer-app: %s=%s\n", kMediaTypeNamesOption, e.what());
      return false;
    }
    papplSystemAddStringsData(system,
                              (std::string("/inkband-media-") + language + ".strings").c_str(),
                              language, strings.back().c_str());
  }
  return true;
}

}  // namespace inkband::app
