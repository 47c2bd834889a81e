#include "fd_sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/host_error.h"

namespace inkband::cups_driver {

namespace {
constexpr size_t kBlockBytes = 64 * 1024;
}

FdSink::FdSink(int fd) : fd_(fd) { buffer_.reserve(kBlockBytes); }

void FdSink::Write(const uint8_t* data, size_t size) {
  if (buffer_.size() + size > kBlockBytes) Flush();
  if (size >= kBlockBytes) {
    WriteAll(data, size);
    return;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

void FdSink::Flush() {
  if (buffer_.empty()) return;
  WriteAll(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void FdSink::WriteAll(const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw host::HostError(std::string("cannot write the printer data (") +
                            (n < 0 ? std::strerror(errno) : "nothing written") + ")");
    }
    data += n;
    size -= static_cast<size_t>(n);
    written_ += static_cast<size_t>(n);
  }
}

}  // namespace inkband::cups_driver
