// Running the inkband program from a test as a user's shell would: given
// standard input and output (a file, a device, a terminal, or closed), with
// the default signal dispositions, and with its exit status, the signal that
// ended it and its peak memory as the kernel measured it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace inkband::host::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

struct ToolRun {
  int status = -1;  // exit status, -1 when a signal ended it
  int signal = 0;   // the signal that ended it, 0 when it exited
  std::string out, err;
  long peakKb = 0;  // peak resident memory
};

struct ToolIo {
  std::string input = "/dev/null";
  // "" captures standard output; "closed" starts the tool with it closed;
  // anything else is a path opened for writing.
  std::string output;
  int outputFd = -1;                   // when not -1, standard output is this descriptor
  int user = -1;                       // when not -1 (and run as root), the user id to run as
  std::string program = INKBAND_TOOL;  // a copy of the tool elsewhere, say
};

using inkband::testing::SlurpFile;

// A started run; Wait collects it. Scratch files for its captured output
// live in dir.
class ToolProcess {
 public:
  ToolProcess(const std::filesystem::path& dir, const std::vector<std::string>& args,
              const ToolIo& io = {})
      : out_(dir / ".tool-stdout"), err_(dir / ".tool-stderr"), captured_(io.output.empty()) {
    std::vector<std::string> argv = {io.program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const std::string outPath = captured_ ? out_.string() : io.output;
    const std::string errPath = err_.string();
    pid_ = ::fork();
    if (pid_ != 0) return;
    // Standard error first: a closed standard output must stay closed.
    ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    ::dup2(::open(io.input.c_str(), O_RDONLY), 0);
    if (io.outputFd != -1) {
      ::dup2(io.outputFd, 1);
    } else if (io.output == "closed") {
      ::close(1);
    } else {
      ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    }
    // A signal the test runner ignores would stay ignored across exec.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) ::signal(s, SIG_DFL);
    // A signal that dumps core leaves none in the test's folder.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (io.user != -1 && ::getuid() == 0) {
      if (::setgid(static_cast<gid_t>(io.user)) != 0 || ::setuid(static_cast<uid_t>(io.user)) != 0)
        ::_exit(126);
    }
    if (!kSanitized) {
      // As under prlimit --as: a run whose memory grows without end fails
      // instead of lasting.
      const rlimit limit{256u << 20, 256u << 20};
      ::setrlimit(RLIMIT_AS, &limit);
    } else {
      // Freed memory goes back at once, not into the sanitizer's quarantine,
      // which would grow with the work done.
      const char* options = std::getenv("ASAN_OPTIONS");
      const std::string all = std::string(options ? options : "") +
                              ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
      ::setenv("ASAN_OPTIONS", all.c_str(), 1);
    }
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  pid_t pid() const { return pid_; }

  ToolRun Wait() {
    int raw = 0;
    rusage usage{};
    ::wait4(pid_, &raw, 0, &usage);
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    run.out = captured_ ? SlurpFile(out_) : "";
    run.err = SlurpFile(err_);
    run.peakKb = usage.ru_maxrss;
    std::filesystem::remove(out_);
    std::filesystem::remove(err_);
    return run;
  }

 private:
  std::filesystem::path out_, err_;
  bool captured_;
  pid_t pid_ = -1;
};

inline ToolRun RunTool(const std::filesystem::path& dir, const std::vector<std::string>& args,
                       const ToolIo& io = {}) {
  return ToolProcess(dir, args, io).Wait();
}

}  // namespace inkband::host::testing
