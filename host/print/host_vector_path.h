// The instruction sets the host's pixel loops (separation, packing,
// black-and-white rows) are compiled for, chosen at run time: the same
// loops built portably, for AVX2 and for AVX-512 on x86-64 and for NEON on
// AArch64, so that one binary runs everywhere and uses the widest vectors the
// CPU has. A loop with no code of its own for a path runs its portable code
// there. Every path
// gives the same bytes; tests run each available one against the reference.
#pragma once

#include <cstdint>

namespace inkband::host {

enum class HostVectorPath : uint8_t {
  kPortable,  // the compiler's baseline for the target
  kAvx2,      // x86-64 with AVX2 and BMI2
  kAvx512,    // x86-64 with AVX-512 F, BW, VL and VBMI
  kNeon,      // AArch64's Advanced SIMD
};

// Whether this build and this CPU can run the path.
bool HostVectorPathAvailable(HostVectorPath path) noexcept;

// The widest available path.
HostVectorPath BestHostVectorPath() noexcept;

const char* HostVectorPathName(HostVectorPath path) noexcept;

}  // namespace inkband::host

// Marks a function to be compiled for a path's instruction set.
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define INKBAND_HOST_X86_PATHS 1
#define INKBAND_TARGET_AVX2 __attribute__((target("avx2,bmi2,fma")))
#define INKBAND_TARGET_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx2,bmi2,fma")))
#endif

// AArch64's baseline includes NEON, so its code needs no target attribute;
// the path is still offered only where the processor-feature answer says so
// (never in a portable-only build).
#if defined(__aarch64__)
#define INKBAND_HOST_NEON_PATHS 1
#endif
