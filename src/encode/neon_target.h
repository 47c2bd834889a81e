// Where the library has NEON code, and how it is built: AArch64 always has
// NEON; on 32-bit ARM it is optional, so there the NEON functions are built
// for it by a target attribute (GCC's arm_neon.h enables NEON for its own
// intrinsics, so such functions can use them in an otherwise non-NEON build)
// and may run only where CpuHas(CpuFeature::kNeon) says yes: they are
// reached only through ScanPath::kNeon. Little-endian only.
#pragma once

#if defined(__ARM_ARCH_ISA_A64) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(__ARM_BIG_ENDIAN)
#define INKBAND_NEON_CODE 1
#define INKBAND_NEON
#elif defined(__arm__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__ARM_BIG_ENDIAN) && defined(__ARM_FP)
#define INKBAND_NEON_CODE 1
#define INKBAND_NEON __attribute__((target("fpu=neon")))
#endif

#ifdef INKBAND_NEON_CODE
#include <arm_neon.h>
#endif
