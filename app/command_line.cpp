/*
 * Finds the sub-command, -v and --help among the arguments and turns down one combination of them.
 * RefusalOf judges the CommandLine that ReadCommandLine returns.
 */
#include "command_line.h"

#include <cstring>

namespace inkband::app {

namespace {

constexpr const char* kSubcommands[] = {"add",      "autoadd",  "cancel", "default", "delete",
                                        "devices",  "drivers",  "jobs",   "modify",  "options",
                                        "pause",    "printers", "resume", "server",  "set-password",
                                        "shutdown", "status",   "submit"};

bool TakesValue(char letter) { return std::strchr("dhjmnotuv", letter) != nullptr; }

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") line.help = true;
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
      // Each letter that takes a value moves i on by one argument: for "-dv NAME URI modify", i
      // ends at URI and the outer loop goes on to modify. arg still refers to the option cluster.
      for (size_t k = 1; k < arg.size(); ++k) {
        if (arg[k] == 'v') line.setsDevice = true;
        if (TakesValue(arg[k])) ++i;
      }
      continue;
    }
    // The first known sub-command wins; later words, file names among them, are passed over.
    if (!line.subcommand.empty()) continue;
    for (const char* name : kSubcommands) {
      if (arg == name) line.subcommand = arg;
    }
  }
  return line;
}

std::string RefusalOf(const CommandLine& line) {
  // PAPPL's modify has no way to change a printer's device and ignores -v.
  if (line.subcommand == "modify" && line.setsDevice) {
    return "modify cannot change a printer's device (-v); delete the printer and add it "
           "again with the new -v";
  }
  return "";
}

}  // namespace inkband::app
