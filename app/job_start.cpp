// How the server starts jobs: one at a time per printer, every other job
// queued (printer_turns.h says why). Three libpappl 1.3.1 functions are
// replaced for the whole process by the definitions below, which the
// program exports; libpappl calls each through its PLT (its job thread's
// entry, _papplJobProcess, through its GOT), so its own calls reach them,
// and each calls the library's own through dlsym(RTLD_NEXT):
//   _papplPrinterCheckJobs  starts the next pending job; left alone while a
//                           job has the printer's turn, whose end checks
//                           again.
//   _papplJobProcess        a job's thread: takes the printer's turn first,
//                           then prints the oldest job pending (PAPPL's
//                           pick is the newest, and may have been started
//                           twice, or cancelled or held meanwhile).
//   _papplJobCopyDocumentData  receives a job's document. PAPPL prints a PWG
//                           or Apple raster document while it arrives, and
//                           answers server-error-busy when another job has
//                           the printer; such a document is spooled instead
//                           when the printer is not free (or paused, or the
//                           job is held), and printed later by
//                           raster_file_filter.cpp.
#include <dlfcn.h>
#include <pappl/pappl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "job_callbacks.h"
#include "printer_turns.h"

// libpappl 1.3.1's own, exported though not public.
extern "C" {
void _papplJobSubmitFile(pappl_job_t* job, const char* filename);
void _papplClientFlushDocumentData(pappl_client_t* client);
const char* _papplJobReasonString(pappl_jreason_t reason);
}

namespace {

using inkband::app::DocumentsArriving;
using inkband::app::IsRasterFormat;
using inkband::app::TurnsOfPrinters;

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The job a job thread prints once it has the printer's turn: the oldest
// one pending then, whichever PAPPL started the thread for. PAPPL 1.3.1
// keeps a printer's jobs newest first and starts the first pending one, so
// its queue was last in, first out; and a job it started twice, or one
// cancelled or held since, is no longer pending.
pappl_job_t* OldestPendingJob(pappl_printer_t* printer) {
  pappl_job_t* oldest = nullptr;
  papplPrinterIterateActiveJobs(
      printer,
      [](pappl_job_t* job, void* data) {
        auto& found = *static_cast<pappl_job_t**>(data);
        if (papplJobGetState(job) == IPP_JSTATE_PENDING &&
            (found == nullptr || papplJobGetID(job) < papplJobGetID(found))) {
          found = job;
        }
      },
      &oldest, 1, 0);
  return oldest;
}

// What PAPPL answers a Print-Job or Send-Document whose document it has
// spooled: the job's id, URI, state and its reasons.
void RespondWithJob(pappl_client_t* client, pappl_job_t* job) {
  ipp_t* response = papplClientRespondIPP(client, IPP_STATUS_OK, nullptr);
  ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", papplJobGetID(job));
  if (ipp_attribute_t* uri = papplJobGetAttribute(job, "job-uri")) {
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_URI, "job-uri", nullptr,
                 ippGetString(uri, 0, nullptr));
  }
  const ipp_jstate_t state = papplJobGetState(job);
  ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", state);
  ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXT, "job-state-message", nullptr,
               state == IPP_JSTATE_HELD      ? "Job held."
               : state == IPP_JSTATE_PENDING ? "Job pending."
                                             : ippEnumString("job-state", state));
  const unsigned reasons = papplJobGetReasons(job);
  ipp_attribute_t* attr = nullptr;
  for (unsigned bit = 1; bit != 0; bit <<= 1) {
    if ((reasons & bit) == 0) continue;
    const char* keyword = _papplJobReasonString(static_cast<pappl_jreason_t>(bit));
    if (keyword == nullptr) continue;
    if (attr == nullptr) {
      attr = ippAddString(response, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", nullptr,
                          keyword);
    } else {
      ippSetString(response, &attr, ippGetCount(attr), keyword);
    }
  }
  if (attr == nullptr) {
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", nullptr, "none");
  }
}

// A document the spool could not take (the disk full, say): the client is
// told, and the job ends (cancelled, aborted by the system: PAPPL 1.3.1 has
// no public way to abort a job that is not printing).
void EndUnspooled(pappl_client_t* client, pappl_job_t* job, int error) {
  _papplClientFlushDocumentData(client);
  papplClientRespondIPP(client, IPP_STATUS_ERROR_INTERNAL, "Unable to write print file: %s",
                        std::strerror(error));
  papplJobSetMessage(job, "the document could not be spooled: %s", std::strerror(error));
  papplJobSetReasons(job, PAPPL_JREASON_ABORTED_BY_SYSTEM, PAPPL_JREASON_NONE);
  papplJobCancel(job);
}

// Receives a raster document into the spool and queues its job, the way
// PAPPL receives any other format. A document that stops short (its client
// gone) is queued as far as it came: it prints up to the cut and the job
// then ends aborted, as a streamed one does.
void SpoolRaster(pappl_client_t* client, pappl_job_t* job) {
  char filename[1024];
  const int fd = papplJobOpenFile(job, filename, sizeof filename, nullptr, nullptr, "w");
  if (fd < 0) {
    EndUnspooled(client, job, errno);
    return;
  }
  http_t* http = papplClientGetHTTP(client);
  char buffer[65536];
  ssize_t bytes = 0;
  size_t total = 0;
  int error = 0;
  while ((bytes = httpRead2(http, buffer, sizeof buffer)) > 0) {
    if (write(fd, buffer, static_cast<size_t>(bytes)) != bytes) {
      error = errno != 0 ? errno : ENOSPC;
      break;
    }
    total += static_cast<size_t>(bytes);
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlink(filename);
    EndUnspooled(client, job, error);
    return;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Received %lu bytes of raster, spooled to wait its turn.",
              static_cast<unsigned long>(total));
  // Cancelled while it arrived: PAPPL has already ended it.
  if (papplJobGetState(job) != IPP_JSTATE_HELD) {
    unlink(filename);
    RespondWithJob(client, job);
    return;
  }
  _papplJobSubmitFile(job, filename);
  RespondWithJob(client, job);
}

// Removes the job from the documents arriving however the receipt ends.
struct Arriving {
  int jobId;
  explicit Arriving(int id) : jobId(id) { DocumentsArriving().Add(jobId); }
  ~Arriving() { DocumentsArriving().Remove(jobId); }
  Arriving(const Arriving&) = delete;
  Arriving& operator=(const Arriving&) = delete;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void _papplPrinterCheckJobs(
    pappl_printer_t* printer) {
  static const auto real = Real<void (*)(pappl_printer_t*)>("_papplPrinterCheckJobs");
  if (real == nullptr || TurnsOfPrinters().Taken(printer)) return;
  real(printer);
}

extern "C" __attribute__((visibility("default"))) void* _papplJobProcess(pappl_job_t* job) {
  static const auto real = Real<void* (*)(pappl_job_t*)>("_papplJobProcess");
  pappl_printer_t* printer = papplJobGetPrinter(job);
  TurnsOfPrinters().Take(printer);
  // Once the server is stopping, waiting jobs stay pending: the saved state
  // keeps them, and the next run prints them.
  if (pappl_job_t* oldest = OldestPendingJob(printer);
      oldest != nullptr && real != nullptr &&
      papplSystemIsRunning(papplPrinterGetSystem(printer))) {
    real(oldest);
  }
  TurnsOfPrinters().Give(printer);
  _papplPrinterCheckJobs(printer);
  return nullptr;
}

extern "C" __attribute__((visibility("default"))) void _papplJobCopyDocumentData(
    pappl_client_t* client, pappl_job_t* job) {
  static const auto real =
      Real<void (*)(pappl_client_t*, pappl_job_t*)>("_papplJobCopyDocumentData");
  if (real == nullptr) return;
  const Arriving arriving(papplJobGetID(job));
  if (!IsRasterFormat(papplJobGetFormat(job))) {
    real(client, job);
    return;
  }
  pappl_printer_t* printer = papplJobGetPrinter(job);
  // Printed as it arrives only with the printer free, no job queued ahead,
  // the printer not paused and no hold asked for (PAPPL would print a
  // streamed document at once, paused or held).
  const bool held = (papplJobGetReasons(job) & PAPPL_JREASON_JOB_HOLD_UNTIL_SPECIFIED) != 0;
  if (!held && papplPrinterGetState(printer) != IPP_PSTATE_STOPPED &&
      OldestPendingJob(printer) == nullptr && TurnsOfPrinters().TryTake(printer)) {
    real(client, job);
    TurnsOfPrinters().Give(printer);
    _papplPrinterCheckJobs(printer);
    return;
  }
  SpoolRaster(client, job);
}
