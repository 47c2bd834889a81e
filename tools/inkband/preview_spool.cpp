#include "preview_spool.h"

#include <stdio.h>

#include <cerrno>
#include <cstring>

#include "base/host_error.h"
#include "output_file.h"

namespace inkband::tool {

namespace {

constexpr size_t kLengthBytes = 8;

}  // namespace

PreviewSpool::PreviewSpool() : file_(std::tmpfile()) {
  if (file_ == nullptr) Fail(errno);
}

PreviewSpool::~PreviewSpool() {
  if (file_ != nullptr) std::fclose(file_);
}

void PreviewSpool::Fail(int error) const {
  throw host::HostError(std::string("temporary file for the previews: ") + std::strerror(error));
}

void PreviewSpool::Begin() {
  start_ = ::ftello(file_);
  if (start_ < 0) Fail(errno);
  const uint8_t zero[kLengthBytes] = {};
  if (std::fwrite(zero, 1, sizeof zero, file_) != sizeof zero) Fail(errno);
  bytes_ = 0;
}

void PreviewSpool::Write(const uint8_t* data, size_t size) {
  if (std::fwrite(data, 1, size, file_) != size) Fail(errno);
  bytes_ += size;
}

void PreviewSpool::End() {
  uint8_t length[kLengthBytes];
  for (size_t i = 0; i < kLengthBytes; ++i) length[i] = static_cast<uint8_t>(bytes_ >> (8 * i));
  if (::fseeko(file_, start_, SEEK_SET) != 0 ||
      std::fwrite(length, 1, sizeof length, file_) != sizeof length ||
      ::fseeko(file_, 0, SEEK_END) != 0) {
    Fail(errno);
  }
  ++count_;
}

void PreviewSpool::WriteOut(const std::function<std::string(int64_t)>& nameOf) {
  if (std::fflush(file_) != 0) Fail(errno);
  std::rewind(file_);
  uint8_t buffer[65536];
  for (int64_t page = 1; page <= count_; ++page) {
    uint8_t length[kLengthBytes];
    if (std::fread(length, 1, sizeof length, file_) != sizeof length) Fail(errno ? errno : EIO);
    uint64_t left = 0;
    for (size_t i = 0; i < kLengthBytes; ++i) left |= uint64_t{length[i]} << (8 * i);
    OutputFile out(nameOf(page));
    while (left > 0) {
      const size_t n = left < sizeof buffer ? static_cast<size_t>(left) : sizeof buffer;
      if (std::fread(buffer, 1, n, file_) != n) Fail(errno ? errno : EIO);
      out.Write(buffer, n);
      left -= n;
    }
    out.Commit();
  }
}

}  // namespace inkband::tool
