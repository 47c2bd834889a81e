#include "image/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/host_error.h"

namespace inkband::host {

namespace {

// Large enough that a read call per buffer costs nothing beside decoding it.
constexpr size_t kBufferBytes = 65536;
constexpr int kPipeBytes = 1 << 20;

}  // namespace

InputBytes::InputBytes(const uint8_t* data, size_t size, std::string name)
    : name_(std::move(name)), size_(size), start_(data), here_(data), available_(size) {}

InputBytes::InputBytes(const std::string& path) : name_(path) {
  const bool standardInput = path == "-";
  file_ = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    throw HostError(path + ": cannot open (" + std::strerror(errno) + ")");
  }
  ownsFile_ = !standardInput;
  struct stat info;
  if (::fstat(::fileno(file_), &info) == 0 && S_ISREG(info.st_mode)) {
    size_ = static_cast<uint64_t>(info.st_size);
  }
#ifdef F_SETPIPE_SZ
  // A page of rows from a pipe (Ghostscript writing PNM) comes 64 KB at a
  // time by default, a switch between writer and reader for every few rows;
  // a larger pipe lets each run longer. Refused above the system's limit,
  // which changes nothing.
  if (S_ISFIFO(info.st_mode)) ::fcntl(::fileno(file_), F_SETPIPE_SZ, kPipeBytes);
#endif
  buffer_.resize(kBufferBytes);
  start_ = here_ = buffer_.data();
}

InputBytes::~InputBytes() {
  if (ownsFile_) std::fclose(file_);
}

bool InputBytes::Refill() noexcept {
  if (file_ == nullptr || readError_ != 0) return false;
  // Keep the unconsumed bytes, moved to the front.
  uint8_t* front = buffer_.data();
  consumedBefore_ += static_cast<uint64_t>(here_ - start_);
  std::memmove(front, here_, available_);
  start_ = here_ = front;
  const size_t n = std::fread(front + available_, 1, buffer_.size() - available_, file_);
  if (n == 0 && std::ferror(file_) != 0) readError_ = errno != 0 ? errno : EIO;
  available_ += n;
  return n > 0;
}

size_t InputBytes::Fill(size_t n) noexcept {
  n = std::min(n, file_ != nullptr ? buffer_.size() : available_);
  while (available_ < n && Refill()) {
  }
  return available_;
}

size_t InputBytes::Read(uint8_t* out, size_t n) noexcept {
  size_t done = std::min(n, available_);
  if (done > 0) std::memcpy(out, here_, done);
  Skip(done);
  if (done == n || file_ == nullptr) return done;
  // Large reads go straight to the caller; small ones through the buffer.
  if (n - done >= buffer_.size() / 2) {
    while (done < n && readError_ == 0) {
      const size_t got = std::fread(out + done, 1, n - done, file_);
      consumedBefore_ += got;
      done += got;
      if (got == 0) {
        if (std::ferror(file_) != 0) readError_ = errno != 0 ? errno : EIO;
        break;
      }
    }
    return done;
  }
  while (done < n && Refill()) {
    const size_t take = std::min(n - done, available_);
    std::memcpy(out + done, here_, take);
    Skip(take);
    done += take;
  }
  return done;
}

std::optional<uint64_t> InputBytes::Remaining() const noexcept {
  if (!size_) return std::nullopt;
  const uint64_t consumed = consumedBefore_ + static_cast<uint64_t>(here_ - start_);
  return *size_ > consumed ? *size_ - consumed : 0;
}

void InputBytes::CheckRead() const {
  if (readError_ != 0) {
    throw HostError(name_ + ": cannot read (" + std::strerror(readError_) + ")");
  }
}

}  // namespace inkband::host
