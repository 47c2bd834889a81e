#include "spool_recovery.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace inkband::app {

namespace {

// The value of NAME="..." in a state file's Job line, or empty.
std::string ValueOf(const std::string& line, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = line.find(key);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size();
  const size_t end = line.find('"', start);
  return end == std::string::npos ? "" : line.substr(start, end - start);
}

// PAPPL names a job's files pPPPPPjJJJJJJJJJ-NAME.EXT: the part up to the
// dash is the job's.
std::string JobPrefixOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dash = base.find('-');
  return dash == std::string::npos ? "" : base.substr(0, dash + 1);
}

constexpr int kFirstFinishedState = 5;  // processing and after (IPP job-state)

}  // namespace

std::string MendedState(const std::string& stateText) {
  std::istringstream lines(stateText);
  std::string mended;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("MaxActiveJobs ", 0) == 0) {
      line = "MaxActiveJobs 0";
    } else if (line.rfind("Job ", 0) == 0 && ValueOf(line, "format").empty()) {
      continue;
    } else if (line.rfind("Job ", 0) == 0 &&
               (ValueOf(line, "state") == "5" || ValueOf(line, "state") == "6")) {
      // Printing (or stopped) when the server died: aborted, so that PAPPL
      // files it with the finished jobs rather than as printing.
      line.replace(line.find(" state=\"") + 8, 1, "8");
    }
    mended += line + "\n";
  }
  return mended;
}

std::vector<std::string> StaleSpoolFiles(const std::string& stateText,
                                         const std::vector<std::string>& spoolFiles) {
  std::set<std::string> waiting;
  std::istringstream lines(stateText);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Job ", 0) != 0) continue;
    const std::string state = ValueOf(line, "state");
    const std::string prefix = JobPrefixOf(ValueOf(line, "filename"));
    if (!prefix.empty() && !state.empty() && std::stoi(state) < kFirstFinishedState) {
      waiting.insert(prefix);
    }
  }
  std::vector<std::string> stale;
  for (const std::string& file : spoolFiles) {
    const std::string prefix = JobPrefixOf(file);
    if (prefix.empty() || waiting.count(prefix) == 0) stale.push_back(file);
  }
  return stale;
}

int RecoverSpool(const std::string& stateFile, const std::string& spoolDirectory) {
  std::ostringstream text;
  if (std::ifstream in(stateFile); in) text << in.rdbuf();
  const std::string mended = MendedState(text.str());
  if (!text.str().empty() && mended != text.str()) {
    const std::string temporary = stateFile + ".mended";
    std::ofstream out(temporary, std::ios::trunc);
    out << mended;
    out.close();
    if (out) std::rename(temporary.c_str(), stateFile.c_str());
  }
  std::vector<std::string> files;
  if (DIR* dir = opendir(spoolDirectory.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") files.push_back(name);
    }
    closedir(dir);
  }
  int removed = 0;
  for (const std::string& name : StaleSpoolFiles(text.str(), files)) {
    if (unlink((spoolDirectory + "/" + name).c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace inkband::app
