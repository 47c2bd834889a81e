#include "held_jobs.h"

#include <vector>

namespace inkband::app {

namespace {

constexpr int kCheckIntervalSeconds = 1;

struct HeldJobs {
  std::time_t now = 0;
  int held = 0;
  std::vector<int> overdue;  // job ids
};

void Count(pappl_job_t* job, void* data) {
  auto& jobs = *static_cast<HeldJobs*>(data);
  const WaitingJob waiting{papplJobGetTimeCreated(job), papplJobGetState(job),
                           papplJobGetFilename(job) != nullptr,
                           (papplJobGetReasons(job) & PAPPL_JREASON_JOB_HOLD_UNTIL_SPECIFIED) != 0};
  if (DocumentOverdue(waiting, jobs.now)) {
    jobs.overdue.push_back(papplJobGetID(job));
  } else if (IsWaiting(waiting, jobs.now)) {
    ++jobs.held;
  }
}

void CheckPrinter(pappl_printer_t* printer, std::time_t now) {
  HeldJobs jobs{now, 0, {}};
  // Cancelling and setting the limit take the printer's lock, which the
  // iteration holds: count first, act after.
  papplPrinterIterateActiveJobs(printer, Count, &jobs, 1, 0);
  for (int id : jobs.overdue) {
    pappl_job_t* job = papplPrinterFindJob(printer, id);
    if (job == nullptr) continue;
    papplJobSetMessage(job, "no document arrived within %d seconds of Create-Job",
                       kMultipleOperationTimeOut);
    papplJobSetReasons(job, PAPPL_JREASON_ABORTED_BY_SYSTEM, PAPPL_JREASON_NONE);
    papplLogJob(job, PAPPL_LOGLEVEL_INFO,
                "Cancelled: no document within the multiple-operation-time-out (%d s)",
                kMultipleOperationTimeOut);
    papplJobCancel(job);
  }
  const int limit = 1 + jobs.held;
  if (papplPrinterGetMaxActiveJobs(printer) != limit) papplPrinterSetMaxActiveJobs(printer, limit);
}

void CollectPrinter(pappl_printer_t* printer, void* data) {
  static_cast<std::vector<int>*>(data)->push_back(papplPrinterGetID(printer));
}

bool CheckJobs(pappl_system_t* system, void* data) {
  (void)data;
  // The iteration holds the system's lock, which cancelling a job takes too.
  std::vector<int> printers;
  papplSystemIteratePrinters(system, CollectPrinter, &printers);
  const std::time_t now = std::time(nullptr);
  for (int id : printers) {
    if (pappl_printer_t* printer = papplSystemFindPrinter(system, nullptr, id, nullptr)) {
      CheckPrinter(printer, now);
    }
  }
  return true;
}

}  // namespace

bool IsWaiting(const WaitingJob& job, std::time_t now) noexcept {
  if (job.state != IPP_JSTATE_HELD) return false;
  return job.holdUntilSpecified || (!job.hasDocument && now - job.created >= kDocumentGraceSeconds);
}

bool DocumentOverdue(const WaitingJob& job, std::time_t now) noexcept {
  return job.state == IPP_JSTATE_HELD && !job.hasDocument &&
         now - job.created >= kMultipleOperationTimeOut;
}

void WatchHeldJobs(pappl_system_t* system) {
  CheckJobs(system, nullptr);
  papplSystemAddTimerCallback(system, std::time(nullptr) + kCheckIntervalSeconds,
                              kCheckIntervalSeconds, CheckJobs, nullptr);
}

}  // namespace inkband::app
