// rastertoinkband: the CUPS filter of the inkband driver. CUPS raster in
// (argv[6] or standard input), the printer's command stream out on standard
// output, messages for cupsd on standard error.
//   rastertoinkband job-id user title copies options [file]
// The model code comes from the queue's PPD (the PPD environment variable);
// the halftoning threads from the job option inkband-threads or the
// INKBAND_THREADS variable (filter_threads.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/host_error.h"
#include "fd_sink.h"
#include "filter_threads.h"
#include "ppd_model.h"
#include "raster_filter.h"
#include "raster_source.h"
#include "term_signal.h"

int main(int argc, char** argv) {
  using namespace inkband::cups_driver;
  StderrMessages messages;
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n",
                 argc > 0 ? argv[0] : "rastertoinkband");
    return 1;
  }
  const volatile std::sig_atomic_t* stop = CatchTermination();
  int16_t model = 0;
  try {
    model = ModelFromPpd(std::getenv("PPD"));
  } catch (const inkband::host::HostError& e) {
    messages.Line(std::string("ERROR: ") + e.what());
    return 1;
  }
  int fd = 0;
  if (argc == 7) {
    fd = ::open(argv[6], O_RDONLY);
    if (fd < 0) {
      messages.Line(std::string("ERROR: ") + argv[6] + ": cannot open (" + std::strerror(errno) +
                    ")");
      return 1;
    }
  }
  const int threads = FilterThreads(argv[5], std::getenv(kThreadsVariable), messages);
  FdSink out(STDOUT_FILENO);
  FilterResult result;
  {
    RasterSource source(fd, stop);
    result = PrintRaster(source, model, out, messages, stop, threads);
  }
  if (fd != 0) ::close(fd);
  try {
    out.Flush();
  } catch (const inkband::host::HostError& e) {
    // Once cancelled, the backend may have gone before the last bytes.
    if (*stop != 0) {
      messages.Line(std::string("DEBUG: ") + e.what());
      return result.status;
    }
    messages.Line(std::string("ERROR: ") + e.what());
    return 1;
  }
  if (result.status == 0) messages.Line("INFO: Ready to print.");
  return result.status;
}
