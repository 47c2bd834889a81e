#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "image/host_error.h"

namespace inkband::tool {

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) throw host::HostError("no output file given");
  if (toStdout()) {
    file_ = stdout;
    return;
  }
  struct stat info;
  if (::stat(path_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) Fail("cannot create", EISDIR);
    if (!S_ISREG(info.st_mode)) {
      // A device or a pipe: there is nothing to rename, write in place.
      file_ = std::fopen(path_.c_str(), "wb");
      if (file_ == nullptr) Fail("cannot open", errno);
      return;
    }
  }
  temporary_ = path_ + ".partial-XXXXXX";
  const int fd = ::mkstemp(temporary_.data());
  if (fd < 0) {
    const int error = errno;
    temporary_.clear();
    Fail("cannot create", error);
  }
  // mkstemp creates the file private; give it the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    Fail("cannot create", error);
  }
}

OutputFile::~OutputFile() {
  if (file_ != nullptr && file_ != stdout) std::fclose(file_);
  if (!committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
}

void OutputFile::Fail(const char* what, int error) {
  throw host::HostError(path_ + ": " + what + " (" + std::strerror(error) + ")");
}

void OutputFile::Write(const uint8_t* data, size_t size) {
  if (size == 0) return;
  if (std::fwrite(data, 1, size, file_) != size) Fail("cannot write", errno);
  written_ += size;
}

void OutputFile::Close() {
  if (file_ == nullptr) return;
  if (std::fflush(file_) != 0) Fail("cannot write", errno);
  if (file_ != stdout) {
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) Fail("cannot write", errno);
  }
}

void OutputFile::Commit() {
  if (committed_) return;
  Close();
  if (!temporary_.empty() && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    Fail("cannot create", errno);
  }
  committed_ = true;
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  OutputFile file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

}  // namespace inkband::tool
