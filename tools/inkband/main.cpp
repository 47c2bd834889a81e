// inkband: print images to the printer's command stream, inspect and preview
// streams, and run a demonstration.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include "base/host_error.h"
#include "demo_command.h"
#include "inkband/output.h"
#include "inspect_command.h"
#include "messages.h"
#include "print_command.h"
#include "standard_output.h"

namespace {

// Exit statuses: 0 done, 1 the input or the output failed, 2 a usage error.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
  using namespace inkband::tool;
  GuardStandardStreams();
  // A reader that has gone is a failed write with a message and status 1,
  // not a silent death: the stream it got is cut short.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app(
      "inkband: print images as an ink-jet printer's raster command stream, inspect "
      "and preview such streams",
      "inkband");
  app.require_subcommand(1);
  // The version of the library the tool is built with: its header's macros,
  // which follow the project version (a test compares them).
  app.set_version_flag("--version", "inkband " + std::to_string(INKBAND_VERSION_MAJOR) + "." +
                                        std::to_string(INKBAND_VERSION_MINOR) + "." +
                                        std::to_string(INKBAND_VERSION_PATCH));
  PrintOptions print;
  AddPrintCommand(app, print);
  InspectOptions inspect;
  AddInspectCommand(app, inspect);
  DemoOptions demo;
  AddDemoCommand(app, demo);

  // CLI11 would only say that a subcommand is required: name the word, or
  // the option that is none of the program's own.
  if (argc > 1 && argv[1][0] == '-') {
    const std::string word = argv[1];
    if (word != "-h" && word != "--help" && word != "--version") {
      Say("unknown option '" + word +
          "' (before a command only --help and --version are taken; see inkband --help)");
      return kExitUsage;
    }
  }
  if (argc > 1 && argv[1][0] != '-') {
    const std::string word = argv[1];
    std::string known;
    bool found = false;
    for (const CLI::App* command : app.get_subcommands({})) {
      found = found || command->get_name() == word;
      known += (known.empty() ? "" : ", ") + command->get_name();
    }
    if (!found) {
      Say("unknown command '" + word + "' (the commands are " + known + "; see inkband --help)");
      return kExitUsage;
    }
  }

  // Help and the version go through the checked standard output: a write
  // that fails is an error, as for every other output.
  const auto answer = [&app](const CLI::Error& e) {
    std::ostringstream out;
    const int status = app.exit(e, out, std::cerr);
    try {
      PutOut(out.str());
      FinishStandardOutput();
    } catch (const inkband::host::HostError& failed) {
      Say(failed.what());
      return kExitFailure;
    }
    return status;
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return answer(e);
  } catch (const CLI::CallForAllHelp& e) {
    return answer(e);
  } catch (const CLI::CallForVersion& e) {
    return answer(e);
  } catch (const CLI::ParseError& e) {
    Say(std::string(e.what()) + " (see inkband --help)");
    return kExitUsage;
  }

  try {
    int status = kExitUsage;
    if (app.got_subcommand("print")) {
      RunPrint(print);
      status = 0;
    } else if (app.got_subcommand("inspect")) {
      status = RunInspect(inspect);
    } else if (app.got_subcommand("demo")) {
      RunDemo(demo);
      status = 0;
    }
    FinishStandardOutput();
    return status;
  } catch (const inkband::host::HostError& e) {
    Say(e.what());
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    Say("out of memory");
    return kExitFailure;
  }
}
