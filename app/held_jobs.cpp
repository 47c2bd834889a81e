#include "held_jobs.h"

#include <vector>

#include "printer_turns.h"

// libpappl's job check, which the program replaces (job_start.cpp): it
// starts the printer's next pending job unless a job has the printer.
extern "C" void _papplPrinterCheckJobs(pappl_printer_t* printer);

namespace inkband::app {

namespace {

constexpr int kCheckIntervalSeconds = 1;

struct PrinterJobs {
  std::time_t now = 0;
  bool pending = false;
  std::vector<int> overdue;  // job ids
};

void Look(pappl_job_t* job, void* data) {
  auto& jobs = *static_cast<PrinterJobs*>(data);
  const int id = papplJobGetID(job);
  const WaitingJob waiting{papplJobGetTimeCreated(job), papplJobGetState(job),
                           papplJobGetFilename(job) != nullptr, DocumentsArriving().Contains(id)};
  if (DocumentOverdue(waiting, jobs.now)) jobs.overdue.push_back(id);
  if (waiting.state == IPP_JSTATE_PENDING) jobs.pending = true;
}

void CheckPrinter(pappl_printer_t* printer, std::time_t now, bool running) {
  PrinterJobs jobs{now, false, {}};
  // Cancelling takes the printer's lock, which the iteration holds: look
  // first, act after.
  papplPrinterIterateActiveJobs(printer, Look, &jobs, 1, 0);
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
  // Jobs start only once the system runs: PAPPL's job start gives a job
  // back as pending, and files it with the finished ones, before then.
  if (running && jobs.pending && !TurnsOfPrinters().Taken(printer)) {
    _papplPrinterCheckJobs(printer);
  }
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
  const bool running = papplSystemIsRunning(system);
  for (int id : printers) {
    if (pappl_printer_t* printer = papplSystemFindPrinter(system, nullptr, id, nullptr)) {
      CheckPrinter(printer, now, running);
    }
  }
  return true;
}

}  // namespace

bool DocumentOverdue(const WaitingJob& job, std::time_t now) noexcept {
  return job.state == IPP_JSTATE_HELD && !job.hasDocument && !job.documentArriving &&
         now - job.created >= kMultipleOperationTimeOut;
}

void WatchHeldJobs(pappl_system_t* system) {
  CheckJobs(system, nullptr);
  papplSystemAddTimerCallback(system, std::time(nullptr) + kCheckIntervalSeconds,
                              kCheckIntervalSeconds, CheckJobs, nullptr);
}

}  // namespace inkband::app
