/*
 * Builds Ghostscript's command line and runs it as a child process, with its pages on a pipe and
 * its messages in a temporary file. The constructor leaves either the pipe's reading end open as
 * pages_ or a reason in error_. Once the pages are read, Wait() collects the exit status, and
 * after that the messages can be read. A positive pid_ marks a child not yet waited for.
 */
#include "document/ghostscript_renderer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;

namespace inkband::host {

std::vector<std::string> GhostscriptCommand(const std::string& documentPath, int width, int height,
                                            int dpi, bool grey, unsigned firstPage,
                                            unsigned lastPage, const std::string& pageList) {
  std::vector<std::string> args = {
      "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOINTERPOLATE",
      // Ghostscript's own messages must not mix with the pages on stdout.
      // FitPage fits PostScript pages as PDFFitPage fits PDF ones; both turn
      // a landscape page anticlockwise onto a portrait sheet.
      "-sstdout=%stderr", grey ? "-sDEVICE=pgmraw" : "-sDEVICE=ppmraw",
      "-r" + std::to_string(dpi) + "x" + std::to_string(dpi),
      "-g" + std::to_string(width) + "x" + std::to_string(height), "-dFIXEDMEDIA", "-dPDFFitPage",
      "-dFitPage"};
  // A page list replaces the range. Without one, pages 2 to 5 add both options, while 1 and 0 add
  // neither and render everything.
  if (!pageList.empty()) {
    args.push_back("-sPageList=" + pageList);
  } else {
    if (firstPage > 1) args.push_back("-dFirstPage=" + std::to_string(firstPage));
    if (lastPage != 0 && lastPage < static_cast<unsigned>(INT_MAX)) {
      args.push_back("-dLastPage=" + std::to_string(lastPage));
    }
  }
  args.insert(args.end(), {"-sOutputFile=-", "-f", documentPath});
  return args;
}

GhostscriptRenderer::GhostscriptRenderer(const std::vector<std::string>& args) {
  // A file rather than a second pipe: Ghostscript would block on a full message pipe while the
  // caller reads only pages.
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
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored SIGPIPE would be inherited; with the default action Ghostscript ends when it writes
  // to a pipe whose reader has gone.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int status = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy; while this one stayed open, the reader would never see the end of
  // the pages.
  close(fds[1]);
  if (status != 0) {
    // No child exists, so Stop() and Wait() must find nothing to signal or wait for.
    pid_ = -1;
    close(fds[0]);
    error_ = std::string("cannot start Ghostscript (") + args[0] + "): " + std::strerror(status);
    if (status == ENOENT) {
      error_ += std::string("; documents are rendered by Ghostscript: install the ") +
                kGhostscriptPackage + " package";
    }
    return;
  }
  pages_ = fdopen(fds[0], "rb");
}

GhostscriptRenderer::~GhostscriptRenderer() {
  Stop();
  if (pages_ != nullptr) std::fclose(pages_);
  if (messages_ != nullptr) std::fclose(messages_);
}

// The signal comes first because a child blocked on a full pipe that is no longer read would keep
// Wait() waiting forever.
void GhostscriptRenderer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    Wait();
  }
}

bool GhostscriptRenderer::Wait() {
  if (pid_ <= 0) return exitedOk_;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Later calls return the stored result, and Stop() cannot signal a process that has since been
  // given the same number.
  pid_ = -1;
  exitedOk_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return exitedOk_;
}

// Picks the first line containing "rror", which matches "Error" and "error" alike, or else the
// last line that is not empty. Call it after Wait(): the child shares this file's position, so
// rewinding during its run would misplace its output.
std::string GhostscriptRenderer::Message() const {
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

std::string GhostscriptRenderer::Messages() const {
  if (messages_ == nullptr) return "";
  std::fflush(messages_);
  std::rewind(messages_);
  std::string out;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, messages_)) > 0;) {
    out.append(buffer, got);
  }
  return out;
}

}  // namespace inkband::host
