// What the host's pixel-loop tests run over: every vector path this build
// and this processor can run, and a job layout of a given number of planes.
#pragma once

#include <cstddef>
#include <vector>

#include "print/host_vector_path.h"
#include "print/job_settings.h"

namespace inkband::host {

inline std::vector<HostVectorPath> AvailablePaths() {
  std::vector<HostVectorPath> paths;
  for (HostVectorPath p : {HostVectorPath::kPortable, HostVectorPath::kAvx2,
                           HostVectorPath::kAvx512, HostVectorPath::kNeon}) {
    if (HostVectorPathAvailable(p)) paths.push_back(p);
  }
  return paths;
}

// The plane table's inks for that many planes, each of six levels packed as
// six-level dots, at 4 bits per pixel.
inline JobLayout LayoutWith(int planes) {
  JobLayout layout;
  layout.planeCount = planes;
  layout.bitsPerPixel = 4;
  const char* inks = InkLetters(planes);
  for (int p = 0; p < planes; ++p) layout.planes[static_cast<size_t>(p)] = PlaneSpec{inks[p], 6, 2};
  return layout;
}

}  // namespace inkband::host
