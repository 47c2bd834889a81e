#include "page_spool.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/host_error.h"

namespace inkband::tool {

PageSpool::PageSpool() : file_(std::tmpfile()) {
  if (file_ == nullptr) Fail(errno);
  source_ = Source(file_);
}

PageSpool::~PageSpool() {
  if (file_ != nullptr) std::fclose(file_);
}

void PageSpool::Fail(int error) const {
  throw host::HostError(std::string("temporary file for a preview: ") + std::strerror(error));
}

void PageSpool::Append(const host::CommandView& c) {
  const uint8_t head[5] = {0x1b, '(', static_cast<uint8_t>(c.letter),
                           static_cast<uint8_t>(c.bodyLength & 0xff),
                           static_cast<uint8_t>(c.bodyLength >> 8)};
  if (std::fwrite(head, 1, sizeof head, file_) != sizeof head ||
      std::fwrite(c.body, 1, c.bodyLength, file_) != c.bodyLength) {
    Fail(errno);
  }
}

host::StreamSource& PageSpool::Replay() {
  if (std::fflush(file_) != 0) Fail(errno);
  std::rewind(file_);
  return source_;
}

void PageSpool::Clear() {
  std::rewind(file_);
  if (::ftruncate(::fileno(file_), 0) != 0) Fail(errno);
}

size_t PageSpool::Source::Read(uint8_t* out, size_t n) {
  const size_t got = std::fread(out, 1, n, file_);
  if (got < n && std::ferror(file_) != 0) {
    throw host::HostError(std::string("temporary file for a preview: cannot read (") +
                          std::strerror(errno) + ")");
  }
  return got;
}

}  // namespace inkband::tool
