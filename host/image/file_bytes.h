// Reading input files, "-" meaning standard input: whole, or as a buffered
// stream of bytes that decoders take a little at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace inkband::host {

// Bytes from a file or from memory, read front to back. Reading never throws,
// so that decoders may call it from inside C libraries' callbacks; a failed
// read looks like the end of the input, and CheckRead afterwards tells the
// two apart.
class InputBytes {
 public:
  // Over bytes in memory, which are not copied and must outlive the reader;
  // name is used in messages.
  InputBytes(const uint8_t* data, size_t size, std::string name);
  // Opens a file; throws HostError "PATH: cannot open (reason)".
  explicit InputBytes(const std::string& path);
  ~InputBytes();
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;

  const std::string& name() const noexcept { return name_; }

  // Makes at least n bytes (at most the buffer's capacity) available at
  // Here() unless the input ends first; returns how many are available.
  size_t Fill(size_t n) noexcept;
  const uint8_t* Here() const noexcept { return here_; }
  size_t Available() const noexcept { return available_; }
  // Consumes n <= Available() bytes.
  void Skip(size_t n) noexcept {
    here_ += n;
    available_ -= n;
  }
  // The next byte without consuming it, -1 at the end of the input.
  int Peek() noexcept {
    if (available_ == 0 && Fill(1) == 0) return -1;
    return *here_;
  }

  // Copies the next n bytes to out; fewer only at the end of the input.
  size_t Read(uint8_t* out, size_t n) noexcept;

  // Bytes not yet consumed, when the input's size is known (memory, a
  // regular file); nullopt for pipes and terminals.
  std::optional<uint64_t> Remaining() const noexcept;

  // Throws HostError "NAME: cannot read (reason)" if a read has failed.
  void CheckRead() const;

 private:
  bool Refill() noexcept;

  std::string name_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  int readError_ = 0;  // errno of the failed read, 0 while none failed
  std::optional<uint64_t> size_;
  uint64_t consumedBefore_ = 0;  // bytes consumed before the buffer's start
  std::vector<uint8_t> buffer_;  // files only
  const uint8_t* start_ = nullptr;
  const uint8_t* here_ = nullptr;
  size_t available_ = 0;
};

}  // namespace inkband::host
