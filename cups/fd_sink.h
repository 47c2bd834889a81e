// Printer bytes to a file descriptor (the filter's standard output), in
// blocks of 64 KB so that a page's many small command buffers become a few
// writes. A write that fails (the next filter or the backend has gone)
// throws HostError; nothing is retried but interrupted writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "print/print_pipeline.h"

namespace inkband::cups_driver {

class FdSink final : public host::ByteSink {
 public:
  explicit FdSink(int fd);
  ~FdSink() override = default;

  void Write(const uint8_t* data, size_t size) override;
  // Writes what is held. Throws HostError on failure.
  void Flush();
  size_t written() const noexcept { return written_; }

 private:
  void WriteAll(const uint8_t* data, size_t size);

  int fd_;
  std::vector<uint8_t> buffer_;
  size_t written_ = 0;
};

}  // namespace inkband::cups_driver
