#include "system_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace inkband::app {

namespace {

// mkdir -p: the parents get the usual mode, the folder itself 0700.
bool MakeFolderWithParents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : file.substr(0, slash);
}

}  // namespace

SystemPaths ChoosePaths(int numOptions, cups_option_t* options) {
  SystemPaths paths;
  std::string state;
  if (const char* snap = std::getenv("SNAP_COMMON"); snap != nullptr && *snap != '\0') {
    state = snap;
    paths.spoolDirectory = state + "/spool";
  } else if (getuid() == 0) {
    state = "/var/lib/inkband-printer-app";
    paths.spoolDirectory = "/var/spool/inkband-printer-app";
  } else {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    state = xdg != nullptr && *xdg != '\0'
                ? std::string(xdg)
                : std::string(home != nullptr ? home : "/tmp") + "/.local/state";
    state += "/inkband-printer-app";
    paths.spoolDirectory = state + "/spool";
  }
  paths.stateFile = state + "/inkband-printer-app.state";
  paths.tlsDirectory = state + "/ssl";
  paths.logFile = "-";
  if (const char* v = cupsGetOption("spool-directory", numOptions, options))
    paths.spoolDirectory = v;
  if (const char* v = cupsGetOption("state-file", numOptions, options)) paths.stateFile = v;
  if (const char* v = cupsGetOption("log-file", numOptions, options)) paths.logFile = v;
  return paths;
}

bool MakeFolders(const SystemPaths& paths) {
  const std::string stateFolder = FolderOf(paths.stateFile);
  return (stateFolder.empty() || MakeFolderWithParents(stateFolder)) &&
         MakeFolderWithParents(paths.spoolDirectory) && MakeFolderWithParents(paths.tlsDirectory);
}

}  // namespace inkband::app
