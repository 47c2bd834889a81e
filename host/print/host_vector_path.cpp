#include "print/host_vector_path.h"

#include "encode/cpu_features.h"

namespace inkband::host {

bool HostVectorPathAvailable(HostVectorPath path) noexcept {
  switch (path) {
    case HostVectorPath::kPortable:
      return true;
#ifdef INKBAND_HOST_X86_PATHS
    case HostVectorPath::kAvx2:
      return CpuHasAll(CpuFeature::kAvx2, CpuFeature::kBmi2, CpuFeature::kFma);
    case HostVectorPath::kAvx512:
      return HostVectorPathAvailable(HostVectorPath::kAvx2) &&
             CpuHasAll(CpuFeature::kAvx512f, CpuFeature::kAvx512bw, CpuFeature::kAvx512vl,
                       CpuFeature::kAvx512vbmi);
#else
    case HostVectorPath::kAvx2:
    case HostVectorPath::kAvx512:
      return false;
#endif
    case HostVectorPath::kNeon:
#ifdef INKBAND_HOST_NEON_PATHS
      return CpuHas(CpuFeature::kNeon);
#else
      return false;
#endif
  }
  return false;
}

HostVectorPath BestHostVectorPath() noexcept {
  if (HostVectorPathAvailable(HostVectorPath::kAvx512)) return HostVectorPath::kAvx512;
  if (HostVectorPathAvailable(HostVectorPath::kAvx2)) return HostVectorPath::kAvx2;
  if (HostVectorPathAvailable(HostVectorPath::kNeon)) return HostVectorPath::kNeon;
  return HostVectorPath::kPortable;
}

const char* HostVectorPathName(HostVectorPath path) noexcept {
  switch (path) {
    case HostVectorPath::kPortable:
      return "portable";
    case HostVectorPath::kAvx2:
      return "avx2";
    case HostVectorPath::kAvx512:
      return "avx512";
    case HostVectorPath::kNeon:
      return "neon";
  }
  return "?";
}

}  // namespace inkband::host
