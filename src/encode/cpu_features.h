// The optional x86-64 instruction sets this processor runs, asked anew on
// every call (the answer is the runtime's, read once at start-up, so asking
// is cheap and needs no state of our own). Both the library's byte scans and
// the host's pixel loops pick their vector paths from these answers.
#pragma once

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define INKBAND_CPU_FEATURES_X86 1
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
};

// Whether the processor runs the instructions of `feature`. libgcc's and
// compiler-rt's answers also cover the operating system's saving of the
// vector state, so a yes means the instructions run. Always false on other
// architectures and compilers.
inline bool CpuHas(CpuFeature feature) noexcept {
#ifdef INKBAND_CPU_FEATURES_X86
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
