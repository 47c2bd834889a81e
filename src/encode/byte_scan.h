// Wide byte scans shared by span trimming and PackBits: skipping zero bytes,
// finding runs of three equal bytes and measuring runs. Each scan reads only
// the bytes of the range it is given, whatever its width: 8 bytes at a time
// portably, 32 at a time with AVX2 on x86-64 CPUs that have it. The same
// path names choose the vector code of the dot packers and of PackBits
// (NEON on ARM: PackBits and the packers only).
#pragma once

#include <cstddef>
#include <cstdint>

namespace inkband {

enum class ScanPath : uint8_t {
  kPortable,  // 64-bit words through memcpy, any CPU, any word size
  kAvx2,      // 256-bit vectors; only where ScanPathAvailable says so
  kAvx512,    // 512-bit vectors with byte masks and byte permutes (AVX-512 F,
              // BW, VL, VBMI and BMI2); the scans here take their AVX2 code
  kNeon,      // 128-bit NEON vectors (every AArch64 CPU, 32-bit ARM CPUs
              // that have them): PackBits's run maps and the dot packers;
              // the scans here take their portable code
};

// Whether this build and this CPU can run the path.
bool ScanPathAvailable(ScanPath path) noexcept;

// The fastest available path, asked of the CPU on every call.
ScanPath BestScanPath() noexcept;

// The first index in [from, to) whose byte is not 0, or to when there is none.
size_t FirstNonZero(const uint8_t* data, size_t from, size_t to, ScanPath path) noexcept;

// The last index in [bound, to) whose byte is not 0. The byte at bound must
// not be 0 (it ends the search); bound < to. Only [bound, to) is read.
size_t LastNonZero(const uint8_t* data, size_t bound, size_t to, ScanPath path) noexcept;

// The first j in [from, n) with data[j] == data[j + 1] == data[j + 2] and
// j + 2 < n, or n. Only [from, n) is read.
size_t FindTriple(const uint8_t* data, size_t from, size_t n, ScanPath path) noexcept;

// The first k in (from, n) with data[k] != data[from], or n; from < n.
size_t RunEnd(const uint8_t* data, size_t from, size_t n, ScanPath path) noexcept;

}  // namespace inkband
