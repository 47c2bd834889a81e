// One page's commands kept aside while the page is read, so that its preview
// can be drawn in a second pass once the page's size is known. The spool is
// an unnamed temporary file: memory stays flat however long a page is, and
// nothing is left behind, whatever ends the program.
#pragma once

#include <cstdio>

#include "inspect/stream_reader.h"

namespace inkband::tool {

class PageSpool {
 public:
  PageSpool();  // throws HostError when no temporary file can be made
  ~PageSpool();
  PageSpool(const PageSpool&) = delete;
  PageSpool& operator=(const PageSpool&) = delete;

  void Append(const host::CommandView& command);
  // Reads back what was appended, from its first byte.
  host::StreamSource& Replay();
  void Clear();

 private:
  class Source : public host::StreamSource {
   public:
    explicit Source(std::FILE* file) : file_(file) {}
    size_t Read(uint8_t* out, size_t n) override;

   private:
    std::FILE* file_;
  };

  [[noreturn]] void Fail(int error) const;

  std::FILE* file_ = nullptr;
  Source source_{nullptr};
};

}  // namespace inkband::tool
