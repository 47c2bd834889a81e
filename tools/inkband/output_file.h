// An output file that appears complete or not at all. Bytes go to a
// temporary file beside the target, which Commit renames into place; without
// a Commit (an error on the way) the temporary file is removed. "-" writes to
// standard output; a device or pipe given by name is written directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "print/print_pipeline.h"

namespace inkband::tool {

class OutputFile : public host::ByteSink {
 public:
  // Throws HostError "PATH: cannot create (reason)".
  explicit OutputFile(std::string path);
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Throws HostError "PATH: cannot write (reason)".
  void Write(const uint8_t* data, size_t size) override;
  // Finishes writing, checking the flush and close, without putting the
  // file in place; Commit does that (and closes first when needed).
  void Close();
  void Commit();

  size_t written() const noexcept { return written_; }
  const std::string& path() const noexcept { return path_; }
  bool toStdout() const noexcept { return path_ == "-"; }

 private:
  [[noreturn]] void Fail(const char* what, int error);

  std::string path_;
  std::string temporary_;  // empty when writing in place
  std::FILE* file_ = nullptr;
  size_t written_ = 0;
  bool committed_ = false;
};

// Writes a whole file the same way (PNG previews).
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace inkband::tool
