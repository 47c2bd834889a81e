// The byte-scan paths the encoding tests run: every vector path this CPU
// runs, after the portable one, whose results are the reference.
#pragma once

#include <vector>

#include "encode/byte_scan.h"

namespace inkband::testing {

inline std::vector<ScanPath> ScanPathsToTest() {
  std::vector<ScanPath> paths = {ScanPath::kPortable};
  for (ScanPath path : {ScanPath::kAvx2, ScanPath::kAvx512}) {
    if (ScanPathAvailable(path)) paths.push_back(path);
  }
  return paths;
}

inline const char* ScanPathName(ScanPath path) {
  return path == ScanPath::kAvx512 ? "avx512" : path == ScanPath::kAvx2 ? "avx2" : "portable";
}

}  // namespace inkband::testing
