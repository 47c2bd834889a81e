#include "temporary_files.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace inkband::tool {

namespace {

// Every signal whose default action ends the program and that can be caught:
// the requests to stop, the timers and limits, and the program's own faults.
constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE, SIGQUIT,   SIGALRM, SIGUSR1,
                            SIGUSR2, SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGIO,   SIGPWR,
                            SIGSYS,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,    SIGILL,  SIGSEGV};

// The files to remove. Changed only with the signals above blocked, so the
// handler never sees it half changed; the handler only reads it.
std::vector<std::string>& Tracked() {
  static std::vector<std::string> names;
  return names;
}

void OnSignal(int signal) {
  for (const std::string& name : Tracked()) ::unlink(name.c_str());
  // The handler was reset to the default on entry (SA_RESETHAND) and the
  // signal is not blocked (SA_NODEFER): raising it again ends the program.
  ::raise(signal);
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal : kSignals) {
    struct sigaction old {};
    ::sigaction(signal, nullptr, &old);
    // Ignored by whoever started us, or handled by someone else (a
    // sanitizer's fault handler): leave it so.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    ::sigaction(signal, &action, nullptr);
  }
}

// Blocks the signals for as long as it lives.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

void Untrack(const std::string& name) {
  std::vector<std::string>& names = Tracked();
  const auto found = std::find(names.begin(), names.end(), name);
  if (found != names.end()) names.erase(found);
}

}  // namespace

int CreateTemporaryFile(const std::string& directory, std::string* name) {
  InstallHandlers();
  std::string pattern = (directory.empty() ? std::string(".") : directory) + "/.inkband-XXXXXX";
  const SignalsBlocked blocked;
  const int fd = ::mkstemp(pattern.data());
  if (fd >= 0) {
    Tracked().push_back(pattern);
    *name = pattern;
  }
  return fd;
}

bool RenameTemporaryFile(const std::string& name, const std::string& target) {
  // Renamed, the name is the target's: it must not be removed on a signal.
  const SignalsBlocked blocked;
  if (::rename(name.c_str(), target.c_str()) != 0) return false;
  Untrack(name);
  return true;
}

void RemoveTemporaryFile(const std::string& name) {
  const SignalsBlocked blocked;
  ::unlink(name.c_str());
  Untrack(name);
}

}  // namespace inkband::tool
