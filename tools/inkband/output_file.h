// An output file that appears complete or not at all, without changing what
// its name stands for:
//
//   a new name, or a regular file   bytes go to a temporary file beside it (a
//   with one link                   short name of its own, so a final name of
//                                   any length fits), which Commit renames over
//                                   the name; an existing file's mode (and,
//                                   where allowed, owner) carries over
//   a regular file with more        the temporary file is copied into the file
//   links, or in a directory the    at Commit, so every link sees the new
//   user may not write              contents and nothing else changes
//   a symbolic link                 followed to the file it names, which is
//                                   then treated as above
//   anything else (a device, a      written straight, as it was opened
//   FIFO, /dev/stdout) and "-"
//
// A regular file the user may not write is refused, as opening it would be.
// Without a Commit (an error, or a signal that ends the program) the
// temporary file is removed and the old file stays as it was. Binary output
// to a terminal is refused unless asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "print/print_pipeline.h"

namespace inkband::tool {

class OutputFile : public host::ByteSink {
 public:
  // Throws HostError "PATH: cannot create (reason)", "PATH: cannot write
  // (reason)" or, for a terminal without terminalAllowed, "PATH: ... terminal".
  explicit OutputFile(std::string path, bool terminalAllowed = false);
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
  [[noreturn]] void Fail(const char* what, int error) const;
  void OpenDirect(const std::string& target, bool terminalAllowed);
  void CopyIntoTarget() const;

  std::string path_;
  std::string target_;     // the regular file the name stands for
  std::string temporary_;  // empty when writing in place
  bool copyInto_ = false;  // at Commit, copy into target_ rather than rename
  std::FILE* file_ = nullptr;
  size_t written_ = 0;
  bool committed_ = false;
};

// Writes a whole file the same way (PNG previews).
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace inkband::tool
