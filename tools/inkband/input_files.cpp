#include "input_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/host_error.h"

namespace inkband::tool {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) noexcept {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a name stands for, links followed; "-" is the standard stream fd.
bool Identify(const std::string& name, int fd, struct stat* info) noexcept {
  return name == "-" ? ::fstat(fd, info) == 0 : ::stat(name.c_str(), info) == 0;
}

}  // namespace

void CheckInputFiles(const std::vector<std::string>& inputs, const std::string& output) {
  struct stat out {};
  // Only a regular file can be read and overwritten at once; a device or a
  // FIFO named twice is not refused (/dev/null in and out is harmless).
  const bool outputIsFile = Identify(output, STDOUT_FILENO, &out) && S_ISREG(out.st_mode);
  for (const std::string& name : inputs) {
    struct stat in {};
    if (!Identify(name, STDIN_FILENO, &in)) {
      throw host::HostError(name + ": cannot open (" + std::strerror(errno) + ")");
    }
    if (S_ISDIR(in.st_mode)) {
      throw host::HostError(name + ": cannot read (" + std::strerror(EISDIR) + ")");
    }
    if (name != "-" && ::access(name.c_str(), R_OK) != 0) {
      throw host::HostError(name + ": cannot open (" + std::strerror(errno) + ")");
    }
    if (outputIsFile && SameFile(in, out)) {
      const std::string shown = output == "-" ? "standard output" : output;
      throw host::HostError(shown + ": is the input " +
                            (name == "-" ? std::string("standard input") : name) +
                            " too; refusing to write over an image while it is read");
    }
  }
}

}  // namespace inkband::tool
