// Finished previews kept aside until the whole stream has been found sound,
// then written to their names; a stream with a fault leaves none of them.
// They wait in one unnamed temporary file, each after its length, so memory
// stays the same however many pages there are, and nothing is left behind
// whatever ends the program.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "print/print_pipeline.h"

namespace inkband::tool {

class PreviewSpool : public host::ByteSink {
 public:
  PreviewSpool();  // throws HostError when no temporary file can be made
  ~PreviewSpool() override;
  PreviewSpool(const PreviewSpool&) = delete;
  PreviewSpool& operator=(const PreviewSpool&) = delete;

  // A preview's bytes go between Begin and End.
  void Begin();
  void Write(const uint8_t* data, size_t size) override;
  void End();

  // Writes the previews in order, the Nth (from 1) to nameOf(N), each whole
  // or not at all as OutputFile writes; throws HostError as it does.
  void WriteOut(const std::function<std::string(int64_t)>& nameOf);

 private:
  [[noreturn]] void Fail(int error) const;

  std::FILE* file_ = nullptr;
  off_t start_ = 0;     // where the current preview's length field lies
  uint64_t bytes_ = 0;  // of the current preview
  int64_t count_ = 0;
};

}  // namespace inkband::tool
