// The set-password sub-command: root sets the web interface's admin
// password from the machine itself, so that no client of the server has to
// (the first to reach PAPPL's security page would otherwise choose it).
#pragma once

#include <cups/cups.h>

namespace inkband::app {

inline constexpr const char* kSetPasswordCommand = "set-password";

// papplMainloop's sub-command callback. Reads the password from the terminal
// without echo (twice), or one line from standard input when that is not a
// terminal, and stores only its hash in the state file the server loads.
// Refused for anyone but root and while the server runs (it keeps its
// password in memory and writes it back over the state file).
int RunSetPassword(const char* baseName, int numOptions, cups_option_t* options, int numFiles,
                   char** files, void* context);

}  // namespace inkband::app
