#include "term_signal.h"

#include <signal.h>

namespace inkband::cups_driver {

namespace {

// The one piece of process state a signal handler may touch.
volatile std::sig_atomic_t terminationAsked = 0;

extern "C" void OnTermination(int) { terminationAsked = 1; }

}  // namespace

const volatile std::sig_atomic_t* CatchTermination() noexcept {
  struct sigaction action {};
  action.sa_handler = OnTermination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  return &terminationAsked;
}

}  // namespace inkband::cups_driver
