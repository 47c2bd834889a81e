// Documents (PDF, PostScript) rendered by Ghostscript as a child process:
// every page at the job's resolution on a sheet of a given size in pixels,
// as raw PGM or PPM pages on a pipe (read them with PnmPages), so that no
// page is ever held whole and memory stays the same for any page count.
// Ghostscript's own messages go to a temporary file, to say what it disliked.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace inkband::host {

// The package that installs Ghostscript, for the message when it is missing.
inline constexpr const char* kGhostscriptPackage = "ghostscript";

// The Ghostscript command line for one job: every page fitted to a sheet of
// width x height pixels at dpi (a page of the sheet's size is not scaled; a
// landscape page on a portrait sheet is turned anticlockwise, its top along
// the sheet's left edge), grey or RGB, to standard output. Pages
// firstPage to lastPage (1 and 0: all); pageList, when not empty, is a list
// such as "1-3,7" and replaces that range.
std::vector<std::string> GhostscriptCommand(const std::string& documentPath, int width, int height,
                                            int dpi, bool grey, unsigned firstPage,
                                            unsigned lastPage, const std::string& pageList = "");

// Ghostscript running one command: pages on a pipe, messages in a temporary
// file. Stopped with SIGTERM, and always waited for, so that no renderer
// outlives its job. SIGPIPE is set back to its default in the child, so that
// it ends when nobody reads its pages any more.
class GhostscriptRenderer {
 public:
  explicit GhostscriptRenderer(const std::vector<std::string>& args);
  ~GhostscriptRenderer();
  GhostscriptRenderer(const GhostscriptRenderer&) = delete;
  GhostscriptRenderer& operator=(const GhostscriptRenderer&) = delete;

  // The pages, null when the renderer could not be started (error() says
  // why, naming the package when gs is not installed).
  std::FILE* pages() const noexcept { return pages_; }
  const std::string& error() const noexcept { return error_; }

  // Stops the renderer if it still runs.
  void Stop();
  // Waits for the renderer to end; true when it exited with status 0.
  bool Wait();
  // Ghostscript's first error line (else its last line).
  std::string Message() const;
  // Everything Ghostscript wrote to its standard error (its page
  // information with -dPDFINFO, for one).
  std::string Messages() const;

 private:
  pid_t pid_ = -1;
  bool exitedOk_ = false;
  std::FILE* pages_ = nullptr;
  std::FILE* messages_ = nullptr;
  std::string error_;
};

}  // namespace inkband::host
