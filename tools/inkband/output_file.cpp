#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/host_error.h"
#include "temporary_files.h"

namespace inkband::tool {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool Starts(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Follows symbolic links from path to the name they end in (which may not
// exist yet). *direct is set for a link into the process's own descriptors
// (/dev/stdout, /proc/self/fd/N): the file they stand for is already open
// and is written as it is. Returns an errno, 0 on success.
int FollowLinks(const std::string& path, std::string* target, bool* direct) {
  *target = path;
  *direct = Starts(path, "/proc/") || Starts(path, "/dev/fd/");
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat info;
    if (::lstat(target->c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(target->c_str(), link.data(), link.size());
    if (n < 0) return errno;
    link.resize(static_cast<size_t>(n));
    *target = link.front() == '/' ? link : DirectoryOf(*target) + "/" + link;
    if (Starts(*target, "/proc/") || Starts(*target, "/dev/fd/")) *direct = true;
    if (*direct) return 0;
  }
  return ELOOP;
}

}  // namespace

OutputFile::OutputFile(std::string path, bool terminalAllowed) : path_(std::move(path)) {
  if (path_.empty()) throw host::HostError("no output file given");
  if (toStdout()) {
    file_ = stdout;
    if (!terminalAllowed && ::isatty(STDOUT_FILENO)) {
      throw host::HostError(
          "standard output is a terminal: refusing to write a binary stream to it (pipe it, "
          "redirect it, or give --force)");
    }
    return;
  }
  bool direct = false;
  std::string target;
  if (const int error = FollowLinks(path_, &target, &direct)) Fail("cannot create", error);
  struct stat info;
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) Fail("cannot create", EISDIR);
  if (direct || (exists && !S_ISREG(info.st_mode))) {
    OpenDirect(target, terminalAllowed);
    return;
  }
  // Replacing a file goes through the directory; refuse what the user could
  // not have opened for writing.
  if (exists && ::access(target.c_str(), W_OK) != 0) Fail("cannot write", errno);
  target_ = target;
  // Renaming would cut the file's other links, and give another user's file
  // to us: such files are written in place at Commit instead.
  copyInto_ = exists && (info.st_nlink > 1 || (info.st_uid != ::geteuid() && ::geteuid() != 0));
  int fd = CreateTemporaryFile(DirectoryOf(target_), &temporary_);
  if (fd < 0 && exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // The file may be written but not replaced: write it in place at Commit.
    const char* tmp = std::getenv("TMPDIR");
    fd = CreateTemporaryFile(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", &temporary_);
    copyInto_ = true;
  }
  if (fd < 0) {
    const int error = errno;
    temporary_.clear();
    Fail("cannot create", error);
  }
  if (exists) {
    // The owner first (root only; changing it clears set-id bits), then the mode.
    if (::geteuid() == 0 && ::fchown(fd, info.st_uid, info.st_gid) != 0) {
      info.st_mode &= 0777;
    }
    ::fchmod(fd, info.st_mode & 07777);
  } else {
    // mkstemp creates the file private; give it the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    Fail("cannot create", error);
  }
}

void OutputFile::OpenDirect(const std::string& target, bool terminalAllowed) {
  file_ = std::fopen(target.c_str(), "wb");
  if (file_ == nullptr) Fail("cannot open", errno);
  if (!terminalAllowed && ::isatty(::fileno(file_))) {
    std::fclose(file_);
    file_ = nullptr;
    throw host::HostError(path_ +
                          ": is a terminal: refusing to write a binary stream to it (give "
                          "--force to do it anyway)");
  }
}

OutputFile::~OutputFile() {
  if (file_ != nullptr && file_ != stdout) std::fclose(file_);
  if (!committed_ && !temporary_.empty()) RemoveTemporaryFile(temporary_);
}

void OutputFile::Fail(const char* what, int error) const {
  const std::string name = toStdout() ? "standard output" : path_;
  throw host::HostError(name + ": " + what + " (" + std::strerror(error) + ")");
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

// Writes the finished temporary file into the target in place: its other
// links, its mode and its owner stay as they are.
void OutputFile::CopyIntoTarget() const {
  const int from = ::open(temporary_.c_str(), O_RDONLY);
  if (from < 0) Fail("cannot write", errno);
  const int to = ::open(target_.c_str(), O_WRONLY | O_TRUNC);
  if (to < 0) {
    const int error = errno;
    ::close(from);
    Fail("cannot write", error);
  }
  char buffer[65536];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error = errno;
      break;
    }
    for (ssize_t done = 0; done < n && error == 0;) {
      const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) error = errno;
      if (w > 0) done += w;
    }
    if (error != 0) break;
  }
  ::close(from);
  if (::close(to) != 0 && error == 0) error = errno;
  if (error != 0) Fail("cannot write", error);
}

void OutputFile::Commit() {
  if (committed_) return;
  Close();
  if (!temporary_.empty()) {
    if (copyInto_) {
      CopyIntoTarget();
      RemoveTemporaryFile(temporary_);
    } else if (!RenameTemporaryFile(temporary_, target_)) {
      Fail("cannot create", errno);
    }
  }
  committed_ = true;
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  OutputFile file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

}  // namespace inkband::tool
