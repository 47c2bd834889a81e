// Held jobs do not wait for ever, and queued jobs do not wait for a job
// that will not come.
//
// A timer, once a second, cancels a job that has waited for its document
// longer than the multiple-operation-time-out PAPPL 1.3.1 advertises (60
// seconds) but does not enforce: a Create-Job whose Send-Document never
// came. A job is held too while its document is being received; that one
// is not waiting (job_start.cpp tells which are).
//
// The same timer starts a printer's pending jobs when no job has the
// printer: PAPPL starts a job when one is submitted, released or ends, so a
// job loaded pending from the saved state at start-up waited until the next
// job arrived.
#pragma once

#include <pappl/pappl.h>

#include <ctime>

namespace inkband::app {

// PAPPL's advertised multiple-operation-time-out, in seconds.
inline constexpr int kMultipleOperationTimeOut = 60;

struct WaitingJob {
  std::time_t created = 0;
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  bool hasDocument = false;
  bool documentArriving = false;  // its document is being received now
};

// Whether a job has waited for its document longer than the time-out.
bool DocumentOverdue(const WaitingJob& job, std::time_t now) noexcept;

// Checks the printers' jobs now, then starts the timer.
void WatchHeldJobs(pappl_system_t* system);

}  // namespace inkband::app
