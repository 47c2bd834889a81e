// A readable area with an inaccessible page on each side, so that a test can
// place data against either edge and any read outside it faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace inkband::testing {

class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size) {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
#else
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    usable_ = (size + page_ - 1) / page_ * page_;
    total_ = usable_ + 2 * page_;
#ifdef _WIN32
    base_ = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (base_ == nullptr) std::abort();
    DWORD old;
    if (!VirtualProtect(base_, page_, PAGE_NOACCESS, &old)) std::abort();
    if (!VirtualProtect(base_ + page_ + usable_, page_, PAGE_NOACCESS, &old)) std::abort();
#else
    void* map = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(map);
    if (mprotect(base_, page_, PROT_NONE) != 0) std::abort();
    if (mprotect(base_ + page_ + usable_, page_, PROT_NONE) != 0) std::abort();
#endif
  }
#ifdef _WIN32
  ~GuardedBuffer() { VirtualFree(base_, 0, MEM_RELEASE); }
#else
  ~GuardedBuffer() { munmap(base_, total_); }
#endif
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
