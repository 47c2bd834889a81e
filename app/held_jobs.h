// Held jobs neither block the printer nor wait for ever.
//
// The server lets one job per printer be active beyond those held (main.cpp
// says why), and PAPPL counts held jobs as active: a Print-Job with
// job-hold-until, or a Create-Job whose document has not come, kept every
// other client out with server-error-busy. A timer, once a second, sets each
// printer's limit to one more than its waiting jobs, and cancels a job that
// has waited for its document longer than the multiple-operation-time-out
// PAPPL 1.3.1 advertises (60 seconds) but does not enforce.
//
// A job is held too while its document is being received; that one is
// about to print and must keep counting, or a second job would be let in
// to print beside it. So a job without a document counts as waiting only
// after a few seconds (a Create-Job whose Send-Document does not follow).
#pragma once

#include <pappl/pappl.h>

#include <ctime>

namespace inkband::app {

// PAPPL's advertised multiple-operation-time-out, in seconds.
inline constexpr int kMultipleOperationTimeOut = 60;
// How long a job may be without its document before it counts as waiting.
inline constexpr int kDocumentGraceSeconds = 5;

struct WaitingJob {
  std::time_t created = 0;
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  bool hasDocument = false;
  bool holdUntilSpecified = false;  // job-hold-until
};

// Whether a job is held in a way that must not keep others from printing.
bool IsWaiting(const WaitingJob& job, std::time_t now) noexcept;

// Whether a job has waited for its document longer than the time-out.
bool DocumentOverdue(const WaitingJob& job, std::time_t now) noexcept;

// Checks the printers' jobs now, then starts the timer.
void WatchHeldJobs(pappl_system_t* system);

}  // namespace inkband::app
