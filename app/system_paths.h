// Where the server keeps its state, spool, TLS credentials and log: under
// $SNAP_COMMON when it is set (tests and confined installs), else /var/lib
// and /var/spool for root and the user's state folder for anyone else.
// -o spool-directory, -o state-file and -o log-file override each.
#pragma once

#include <cups/cups.h>

#include <string>

namespace inkband::app {

struct SystemPaths {
  std::string spoolDirectory;
  std::string stateFile;
  std::string tlsDirectory;  // the server's own keys, not CUPS's folder
  std::string logFile;       // "-" for standard error, "syslog"
};

// Chooses the paths; creates nothing.
SystemPaths ChoosePaths(int numOptions, cups_option_t* options);

// Creates the state, spool and TLS folders with their missing parents; false
// (errno set) when one cannot be made.
bool MakeFolders(const SystemPaths& paths);

}  // namespace inkband::app
