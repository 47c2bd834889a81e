// What the program's command line asks for, read before papplMainloop runs
// it: which sub-command, and a refusal for what PAPPL would silently ignore.
#pragma once

#include <string>
#include <vector>

namespace inkband::app {

struct CommandLine {
  std::string subcommand;   // empty when none is named
  bool setsDevice = false;  // -v DEVICE-URI given
  bool help = false;        // --help given
};

// Reads argv as papplMainloop does: single-letter options (several may share
// one dash) whose letters d, h, j, m, n, o, t, u, v take the next argument.
CommandLine ReadCommandLine(const std::vector<std::string>& args);

// Why the command line is refused, or empty when it may run.
std::string RefusalOf(const CommandLine& line);

}  // namespace inkband::app
