// The optional instruction sets this processor runs (x86-64's vector sets,
// ARM's NEON), asked anew on every call (the answer is the runtime's or the
// kernel's, read once at start-up, so asking is cheap and needs no state of
// our own). Both the library's byte scans and the host's pixel loops pick
// their vector paths from these answers.
//
// A build with INKBAND_PORTABLE_ONLY defined answers no to every question,
// so that it runs the portable paths on any CPU: how the vector paths are
// measured against them on one machine.
#pragma once

#if defined(INKBAND_PORTABLE_ONLY)
#elif (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define INKBAND_CPU_FEATURES_X86 1
#elif defined(__aarch64__)
#define INKBAND_CPU_FEATURES_AARCH64 1
#elif defined(__arm__) && defined(__linux__)
// 32-bit ARM: NEON is optional there, and the kernel says whether it is
// present.
#define INKBAND_CPU_FEATURES_ARM_LINUX 1
#include <sys/auxv.h>
#endif

namespace inkband {

enum class CpuFeature {
  kAvx2,
  kBmi1,
  kBmi2,
  kPopcnt,
  kFma,
  kAvx512f,
  kAvx512bw,
  kAvx512vl,
  kAvx512vbmi,
  kNeon,  // ARM's Advanced SIMD: every AArch64 CPU, some 32-bit ARM ones
};

// Whether the processor runs the instructions of `feature`. libgcc's and
// compiler-rt's answers also cover the operating system's saving of the
// vector state, and the kernel sets HWCAP_NEON only where it saves the NEON
// registers, so a yes means the instructions run. Always false for another
// architecture's features and on other compilers.
inline bool CpuHas(CpuFeature feature) noexcept {
#if defined(INKBAND_CPU_FEATURES_AARCH64)
  return feature == CpuFeature::kNeon;
#elif defined(INKBAND_CPU_FEATURES_ARM_LINUX)
  return feature == CpuFeature::kNeon && (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#elif defined(INKBAND_CPU_FEATURES_X86)
  switch (feature) {
    case CpuFeature::kAvx2:
      return __builtin_cpu_supports("avx2");
    case CpuFeature::kBmi1:
      return __builtin_cpu_supports("bmi");
    case CpuFeature::kBmi2:
      return __builtin_cpu_supports("bmi2");
    case CpuFeature::kPopcnt:
      return __builtin_cpu_supports("popcnt");
    case CpuFeature::kFma:
      return __builtin_cpu_supports("fma");
    case CpuFeature::kAvx512f:
      return __builtin_cpu_supports("avx512f");
    case CpuFeature::kAvx512bw:
      return __builtin_cpu_supports("avx512bw");
    case CpuFeature::kAvx512vl:
      return __builtin_cpu_supports("avx512vl");
    case CpuFeature::kAvx512vbmi:
      return __builtin_cpu_supports("avx512vbmi");
    case CpuFeature::kNeon:
      return false;
  }
  return false;
#else
  (void)feature;
  return false;
#endif
}

// Whether the processor runs every feature listed.
template <typename... Features>
inline bool CpuHasAll(Features... features) noexcept {
  return (CpuHas(features) && ...);
}

}  // namespace inkband
