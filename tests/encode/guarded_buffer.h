// A readable area with an inaccessible page on each side, so that a test can
// place data against either edge and any read outside it faults.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace inkband::testing {

class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    usable_ = (size + page_ - 1) / page_ * page_;
    total_ = usable_ + 2 * page_;
    void* map = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(map);
    if (mprotect(base_, page_, PROT_NONE) != 0) std::abort();
    if (mprotect(base_ + page_ + usable_, page_, PROT_NONE) != 0) std::abort();
  }
  ~GuardedBuffer() { munmap(base_, total_); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  // Copies n bytes so that the last one is the last readable byte.
  uint8_t* PlaceAtEnd(const uint8_t* bytes, size_t n) {
    uint8_t* at = base_ + page_ + usable_ - n;
    if (n != 0) std::memcpy(at, bytes, n);
    return at;
  }
  // Copies n bytes so that the first one is the first readable byte.
  uint8_t* PlaceAtStart(const uint8_t* bytes, size_t n) {
    uint8_t* at = base_ + page_;
    if (n != 0) std::memcpy(at, bytes, n);
    return at;
  }
  size_t capacity() const { return usable_; }

 private:
  size_t page_ = 0;
  size_t usable_ = 0;
  size_t total_ = 0;
  uint8_t* base_ = nullptr;
};

}  // namespace inkband::testing
