// The line encoders one routine at a time on the benchmark lines
// (bench_lines.h), for instruction counters: each path forced, the routine
// run on the sixteen lines of its kind in turn, REPEATS times in all.
//
//   routine_count ROUTINE PATH REPEATS
//
//   ROUTINE  trim-blank, pack-five, pack-six, packbits-spans,
//            packbits-halftone, packbits-flat, packbits-dot-codes
//   PATH     portable, avx2, avx512, neon (one this CPU runs)
//
// Instructions per line are the difference of two counted runs over the
// difference of their REPEATS. The program prints a sum of the results, the
// same on every path and machine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_lines.h"
#include "encode/dot_pack.h"
#include "encode/packbits.h"
#include "encode/span_trim.h"

namespace inkband::bench {
namespace {

bool PathNamed(const std::string& name, ScanPath& path) {
  const struct {
    const char* name;
    ScanPath path;
  } paths[] = {{"portable", ScanPath::kPortable},
               {"avx2", ScanPath::kAvx2},
               {"avx512", ScanPath::kAvx512},
               {"neon", ScanPath::kNeon}};
  for (const auto& p : paths) {
    if (name == p.name) {
      path = p.path;
      return true;
    }
  }
  return false;
}

// Sum of what each call returns, so that no call can be left out.
uint64_t Run(const std::string& routine, ScanPath path, long repeats, bool& known) {
  known = true;
  uint64_t sum = 0;
  if (routine == "trim-blank") {
    const std::vector<Line> lines = MakeLines(LineKind::kBlank);
    for (long r = 0; r < repeats; ++r) {
      int16_t start = 0;
      int16_t count = static_cast<int16_t>(kLineBytes * 2);
      uint8_t edges[2];
      sum += static_cast<uint64_t>(TrimSpanOn(path, lines[static_cast<size_t>(r) % kLineSet].data(),
                                              4, &start, &count, edges));
      sum += static_cast<uint64_t>(count);
    }
  } else if (routine == "pack-five" || routine == "pack-six") {
    const bool five = routine == "pack-five";
    const std::vector<Line> lines = MakeLines(five ? LineKind::kHalftoneFive : LineKind::kHalftone);
    Line out(kLineBytes);
    for (long r = 0; r < repeats; ++r) {
      const Line& line = lines[static_cast<size_t>(r) % kLineSet];
      const uint8_t edges[2] = {line[0] != 0 ? line[0] : uint8_t{0x11}, 0};
      const auto count = static_cast<int16_t>(kLineBytes);
      const int n = five ? PackFiveLevelOn(path, out.data(), line.data(), count, edges, 0)
                         : PackSixLevelOn(path, out.data(), line.data(), count, edges, 0);
      sum += static_cast<uint64_t>(n) + out[static_cast<size_t>(n) / 2];
    }
  } else if (routine.rfind("packbits-", 0) == 0) {
    const std::string kind = routine.substr(9);
    LineKind lineKind;
    if (kind == "spans") {
      lineKind = LineKind::kSpans;
    } else if (kind == "halftone") {
      lineKind = LineKind::kHalftone;
    } else if (kind == "flat") {
      lineKind = LineKind::kFlat;
    } else if (kind == "dot-codes") {
      lineKind = LineKind::kDotCodes;
    } else {
      known = false;
      return 0;
    }
    const std::vector<Line> lines = MakeLines(lineKind);
    Line out(PackBitsBound(kLineBytes));
    for (long r = 0; r < repeats; ++r) {
      const int n =
          PackBitsEncodeOn(path, out.data(), lines[static_cast<size_t>(r) % kLineSet].data(),
                           static_cast<uint16_t>(kLineBytes));
      sum += static_cast<uint64_t>(n) + out[static_cast<size_t>(n) / 2];
    }
  } else {
    known = false;
  }
  return sum;
}

}  // namespace
}  // namespace inkband::bench

int main(int argc, char** argv) {
  using namespace inkband::bench;
  inkband::ScanPath path{};
  if (argc != 4 || !PathNamed(argv[2], path)) {
    std::fprintf(stderr, "usage: routine_count ROUTINE PATH REPEATS\n");
    return 2;
  }
  if (!inkband::ScanPathAvailable(path)) {
    std::fprintf(stderr, "routine_count: this CPU does not run the %s path\n", argv[2]);
    return 2;
  }
  bool known = false;
  const uint64_t sum = Run(argv[1], path, std::atol(argv[3]), known);
  if (!known) {
    std::fprintf(stderr, "routine_count: no routine %s\n", argv[1]);
    return 2;
  }
  std::printf("%s %s %s: sum %llu\n", argv[1], argv[2], argv[3],
              static_cast<unsigned long long>(sum));
  return 0;
}
