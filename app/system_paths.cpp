#include "system_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace inkband::app {

namespace {

void MakeFolder(const std::string& path) { mkdir(path.c_str(), 0700); }

}  // namespace

SystemPaths ChoosePaths(int numOptions, cups_option_t* options) {
  SystemPaths paths;
  std::string base;
  if (const char* snap = std::getenv("SNAP_COMMON"); snap != nullptr && *snap != '\0') {
    base = snap;
    paths.spoolDirectory = base + "/spool";
    paths.stateFile = base + "/inkband-printer-app.state";
  } else if (getuid() == 0) {
    paths.spoolDirectory = "/var/spool/inkband-printer-app";
    MakeFolder("/var/lib/inkband-printer-app");
    paths.stateFile = "/var/lib/inkband-printer-app/inkband-printer-app.state";
  } else {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    base = xdg != nullptr && *xdg != '\0'
               ? std::string(xdg)
               : std::string(home != nullptr ? home : "/tmp") + "/.local/state";
    base += "/inkband-printer-app";
    MakeFolder(base);
    paths.spoolDirectory = base + "/spool";
    paths.stateFile = base + "/inkband-printer-app.state";
  }
  paths.logFile = "-";
  if (const char* v = cupsGetOption("spool-directory", numOptions, options))
    paths.spoolDirectory = v;
  if (const char* v = cupsGetOption("state-file", numOptions, options)) paths.stateFile = v;
  if (const char* v = cupsGetOption("log-file", numOptions, options)) paths.logFile = v;
  MakeFolder(paths.spoolDirectory);
  return paths;
}

}  // namespace inkband::app
