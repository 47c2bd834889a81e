// The byte-scan paths the encoding tests run: every vector path this CPU
// runs, after the portable one, whose results are the reference.
#pragma once

#include <vector>

#include "encode/byte_scan.h"

namespace inkband::testing {

inline std::vector<ScanPath> ScanPathsToTest() {
  std::vector<ScanPath> paths = {ScanPath::kPortable};
  for (ScanPath path : {ScanPath::kAvx2, ScanPath::kAvx512, ScanPath::kNeon}) {
    if (ScanPathAvailable(path)) paths.push_back(path);
  }
  return paths;
}

inline const char* ScanPathName(ScanPath path) {
  switch (path) {
    case ScanPath::kPortable:
      return "portable";
    case ScanPath::kAvx2:
      return "avx2";
    case ScanPath::kAvx512:
      return "avx512";
    case ScanPath::kNeon:
      return "neon";
  }
  return "?";
}

}  // namespace inkband::testing
