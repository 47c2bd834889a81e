#include "pdf_filter.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image_filter.h"
#include "job_callbacks.h"
#include "pnm_pages.h"
#include "raster_job.h"

extern char** environ;

namespace inkband::app {

std::vector<std::string> GhostscriptCommand(const std::string& pdfPath, int width, int height,
                                            int dpi, bool grey, unsigned firstPage,
                                            unsigned lastPage) {
  std::vector<std::string> args = {
      "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOINTERPOLATE",
      // Ghostscript's own messages must not mix with the pages on stdout.
      "-sstdout=%stderr", grey ? "-sDEVICE=pgmraw" : "-sDEVICE=ppmraw",
      "-r" + std::to_string(dpi) + "x" + std::to_string(dpi),
      "-g" + std::to_string(width) + "x" + std::to_string(height), "-dFIXEDMEDIA", "-dPDFFitPage"};
  if (firstPage > 1) args.push_back("-dFirstPage=" + std::to_string(firstPage));
  if (lastPage != 0 && lastPage < static_cast<unsigned>(INT_MAX)) {
    args.push_back("-dLastPage=" + std::to_string(lastPage));
  }
  args.insert(args.end(), {"-sOutputFile=-", "-f", pdfPath});
  return args;
}

namespace {

// Ghostscript as a child process: pages on a pipe, messages in a temporary
// file. Stopped with SIGTERM, and always waited for, so that no renderer
// outlives its job.
class Renderer {
 public:
  explicit Renderer(const std::vector<std::string>& args) {
    messages_ = std::tmpfile();
    int fds[2];
    if (messages_ == nullptr || pipe2(fds, O_CLOEXEC) != 0) {
      error_ = std::string("cannot start Ghostscript: ") + std::strerror(errno);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(messages_), 2);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The server ignores SIGPIPE; Ghostscript gets the default back, so
    // that it ends when nobody reads its pages any more.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int status = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (status != 0) {
      pid_ = -1;
      close(fds[0]);
      error_ = std::string("cannot start Ghostscript (gs): ") + std::strerror(status);
      return;
    }
    pages_ = fdopen(fds[0], "rb");
  }

  ~Renderer() {
    Stop();
    if (pages_ != nullptr) std::fclose(pages_);
    if (messages_ != nullptr) std::fclose(messages_);
  }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  std::FILE* pages() const noexcept { return pages_; }
  const std::string& error() const noexcept { return error_; }

  // Stops the renderer if it still runs.
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      Wait();
    }
  }

  // Waits for the renderer to end; true when it exited with status 0.
  bool Wait() {
    if (pid_ <= 0) return exited_ok_;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    exited_ok_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return exited_ok_;
  }

  // Ghostscript's first error line (else its last line), to tell the client
  // what it disliked.
  std::string Message() const {
    if (messages_ == nullptr) return "";
    std::fflush(messages_);
    std::rewind(messages_);
    std::string first, last, line;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, messages_) != nullptr) {
      line = buffer;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (!line.empty()) last = line;
      if (first.empty() && line.find("rror") != std::string::npos) first = line;
    }
    return first.empty() ? last : first;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ok_ = false;
  std::FILE* pages_ = nullptr;
  std::FILE* messages_ = nullptr;
  std::string error_;
};

struct OptionsDeleter {
  void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};

// How many rows pass between two looks at the job's cancel flag.
constexpr int kCancelCheckRows = 64;

}  // namespace

bool PrintPdf(pappl_job_t* job, pappl_device_t* device, void* data) {
  (void)data;
  if (!FileLooksLikeFormat("application/pdf", papplJobGetFilename(job))) {
    ReportJobError(job, "the document is not a PDF file (it does not start with %PDF-)",
                   PAPPL_JREASON_DOCUMENT_FORMAT_ERROR);
    return false;
  }
  std::unique_ptr<pappl_pr_options_t, OptionsDeleter> options(
      papplJobCreatePrintOptions(job, 0, true));
  if (!options) {
    ReportJobError(job, "out of memory", PAPPL_JREASON_ABORTED_BY_SYSTEM);
    return false;
  }
  std::unique_ptr<RasterJob> raster(OpenRasterJob(job, options.get(), device, true));
  if (!raster) return false;

  const cups_page_header2_t& header = options->header;
  const bool grey = options->print_color_mode == PAPPL_COLOR_MODE_MONOCHROME ||
                    options->print_color_mode == PAPPL_COLOR_MODE_BI_LEVEL;
  const int dpi = static_cast<int>(header.HWResolution[0]);
  Renderer renderer(GhostscriptCommand(papplJobGetFilename(job), static_cast<int>(header.cupsWidth),
                                       static_cast<int>(header.cupsHeight), dpi, grey,
                                       options->first_page, options->last_page));
  if (!renderer.error().empty()) {
    ReportJobError(job, renderer.error(), PAPPL_JREASON_ABORTED_BY_SYSTEM);
    raster->Finish(1);
    return false;
  }

  PnmPages pages(renderer.pages());
  bool canceled = false;
  while (!canceled && !raster->failed() && pages.NextPage()) {
    SheetRaster sheet{pages.width(), pages.height(), dpi, dpi,
                      pages.channels() == 3 ? SheetColors::kRgb : SheetColors::kWhite};
    if (!raster->StartPage(sheet)) break;
    for (int y = 0; y < sheet.height; ++y) {
      if (y % kCancelCheckRows == 0 && papplJobIsCanceled(job)) {
        canceled = true;
        break;
      }
      const uint8_t* row = pages.NextRow();
      if (row == nullptr) break;
      raster->Row(y, row);
    }
    if (raster->EndPage()) papplJobSetImpressionsCompleted(job, 1);
  }

  if (canceled || raster->failed()) {
    renderer.Stop();
    raster->Finish(1);
    if (canceled) return true;  // PAPPL marks the job canceled
    ReportJobError(job, raster->error(), PAPPL_JREASON_ERRORS_DETECTED);
    return false;
  }
  // Draining the pipe above lets Ghostscript finish; then its status counts.
  const bool rendered = renderer.Wait() && pages.error().empty();
  if (!rendered || raster->pagesPrinted() == 0) {
    raster->Finish(1);
    std::string why = renderer.Message();
    if (why.empty()) why = pages.error();
    ReportJobError(job,
                   "the document could not be rendered as PDF" + (why.empty() ? "" : ": " + why),
                   PAPPL_JREASON_DOCUMENT_FORMAT_ERROR);
    return false;
  }
  papplJobSetImpressions(job, raster->pagesPrinted() * options->copies);
  const bool ok = raster->Finish(options->copies);
  if (!ok) {
    ReportJobError(job, raster->error(), PAPPL_JREASON_ERRORS_DETECTED);
    return false;
  }
  if (options->copies > 1) {
    papplJobSetImpressionsCompleted(job, raster->pagesPrinted() * (options->copies - 1));
  }
  return true;
}

}  // namespace inkband::app
