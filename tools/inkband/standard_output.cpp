#include "standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/host_error.h"

namespace inkband::tool {

namespace {

[[noreturn]] void Fail(int error) {
  throw host::HostError(std::string("standard output: cannot write (") + std::strerror(error) +
                        ")");
}

}  // namespace

void GuardStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Read-only, so that writing to a closed standard output still fails.
    const int taken = ::open("/dev/null", O_RDONLY);
    if (taken >= 0 && taken != fd) ::close(taken);
  }
}

void PutOut(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Fail(errno);
}

void FlushOut() {
  if (std::fflush(stdout) != 0) Fail(errno);
}

void FinishStandardOutput() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  int error = errno;
  const bool closed = std::fclose(stdout) == 0;
  if (flushed && !closed) error = errno;
  if (!flushed || !closed) Fail(error != 0 ? error : EIO);
}

}  // namespace inkband::tool
