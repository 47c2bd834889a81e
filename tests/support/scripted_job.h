// Scripted print jobs for the reliability tests: the settings, the pages and
// every line with its plane data, run through the exported calls by a host
// that records each call's result, allocations and output and reacts to
// failures the way a careful host would. Records and lists as in
// test_host.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inkband/output.h"

namespace inkband::reliability {

struct ScriptPlane {
  std::vector<uint8_t> pixels;  // exactly the bytes the width needs
  int16_t width = 0;
  int16_t leftMargin = 0;
  int16_t rightMargin = 0;
  bool null = false;  // the host passes no data for this plane
};

struct ScriptLine {
  int32_t number = 0;
  std::vector<ScriptPlane> planes;

  // The record the host hands over for this line; valid while the line is.
  LineInput Input() const;
};

struct ScriptPage {
  int16_t rCommandMode = 0;
  std::vector<ScriptLine> lines;
};

struct ScriptJob {
  std::string name;
  int32_t modelCode = 410;
  std::vector<uint8_t> settings = std::vector<uint8_t>(OUTPUT_PARAMS_SIZE, 0);
  int planeCount = 1;
  int bitsPerPixel = 1;
  int16_t kinds[OUTPUT_MAX_PLANES] = {};
  int bandHeight = 16;
  bool modeOne = false;
  std::vector<ScriptPage> pages;

  void SetField(int offset, int16_t value);
};

// What the host does when a call fails.
enum class OnFailure {
  kRetry,   // repeat the failed call (a failed set-up in mode 1: reopen and set up again)
  kGiveUp,  // close the job at the first failure
};

// One call the host made.
struct CallRecord {
  std::string name;  // "OutputProduceTwo page 1 line 7", ...
  uint16_t result = 0;
  bool refusedAllocation = false;  // an allocation was refused during the call
  long allocations = 0;            // allocations the call attempted
  std::vector<uint8_t> output;     // the bytes of the list it handed back
};

struct JobRun {
  std::vector<CallRecord> calls;
  std::vector<uint8_t> stream;  // every list's bytes, in order
  bool gaveUp = false;
  std::string problem;  // a result no host could have expected; empty when none
};

// Runs the job through the exported calls, from OutputOpen to OutputClose.
JobRun RunJob(const ScriptJob& job, OnFailure onFailure);

// Jobs that together take every plane kind, both call-sequence modes, both
// band heights, several pages, bands that fill several chain buffers and
// large raster skips.
std::vector<ScriptJob> SweepJobs();

// Deterministic pixel data: inked pixels of valid levels for the plane.
class PixelSource {
 public:
  explicit PixelSource(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // A plane line of width pixels; density 0-100 is the share of inked pixels.
  ScriptPlane Plane(const ScriptJob& job, int plane, int16_t width, int density);

 private:
  uint64_t state_;
};

int LevelsOf(const ScriptJob& job, int plane);

}  // namespace inkband::reliability
