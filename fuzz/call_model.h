// The model that the call-sequence fuzzer holds the library to: the jobs it
// sets up, the call-sequence tables, what each plane line must become, and
// the pages and lines a job has accepted and delivered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "inkband/output.h"

namespace inkband::fuzzing {

// Reports a finding and aborts.
[[noreturn]] void Fail(const char* what, long step);

// Jobs: settings whose planes are known from the configuration table.
struct Job {
  int16_t modelCode;
  int16_t mediaCode;
  int16_t greyMode;
  int16_t qualityCode;
  int16_t fourPlaneOverride;
  int planeCount;  // 0: the set-up is refused
  int bitsPerPixel;
  int16_t kinds[OUTPUT_MAX_PLANES];
};

inline constexpr Job kJobs[] = {
    {410, 7, 1, 15, 0, 1, 1, {0}},                    // one 1-bit plane
    {410, 7, 0, 15, 0, 4, 1, {0, 0, 0, 0}},           // four 1-bit planes
    {412, 29, 0, 0, 0, 6, 4, {2, 2, 2, 2, 0, 0}},     // six-level and 16-level planes
    {410, 29, 0, 15, 0, 6, 4, {1, 1, 1, 1, 1, 1}},    // five-level planes
    {411, 28, 0, 0, 0, 7, 4, {2, 2, 2, 2, 2, 2, 2}},  // seven planes
    {410, 0, 0, 0, 1, 4, 4, {2, 2, 2, 2}},            // the four-plane override
    {410, 0, 0, 0, 0, 6, 4, {2, 2, 2, 0, 2, 2}},      // 9-level plane among six-level ones
    {410, 1, 0, 10, 0, 4, 4, {2, 2, 2, 2}},
    {413, 29, 0, 10, 0, 0, 0, {0}},  // an empty table cell
    {409, 7, 1, 15, 0, 0, 0, {0}},   // model codes outside 410-413
    {414, 7, 1, 15, 0, 0, 0, {0}},
};
inline constexpr int kJobCount = static_cast<int>(sizeof(kJobs) / sizeof(kJobs[0]));

// The colour list of a job with this many planes.
const char* Letters(int planeCount);
// The pixel levels that plane of the job takes.
int Levels(const Job& job, int plane);
// A signed 16-bit little-endian field of a settings record.
void SetField(uint8_t* record, int offset, int16_t value);

// The call-sequence machine, as its transition tables give it: the state an
// event leads to, or nothing when the machine refuses it.
enum Event { kSetUp = 1, kPageStart = 3, kProduce = 4, kComplete = 5, kFlush = 6, kFormFeed = 8 };
std::optional<int> NextState(int mode, int state, int event);

// What one plane line must become.
struct PlaneExpect {
  bool inked = false;
  std::vector<uint8_t> encoded;  // as the band data carries it, without the 0x80
  size_t decodedLength = 0;      // bytes the PackBits code stands for
  std::vector<uint8_t> pixels;   // printable pixels, trailing zero bytes dropped
};

void TrimZeros(std::vector<uint8_t>& bytes);
int PixelAt(const uint8_t* data, int b, int32_t i);
void SetPixel(uint8_t* data, int b, int32_t i, int v);
// The plane line as line intake must store it, or not inked.
PlaneExpect ExpectPlane(const PlaneLine& plane, int b, int16_t kind);

// The pages of a job.
struct ExpectedLine {
  int64_t position;  // on the page, counted from line 0
  std::array<PlaneExpect, OUTPUT_MAX_PLANES> planes;
};

struct ModelPage {
  int16_t rCommandMode = 0;
  bool hasOutput = false;  // a producing call succeeded: the page header was sent
  std::vector<ExpectedLine> lines;
  // Position state of the line count.
  int64_t cursor = 0;  // position of the next line that does not advance
  int64_t lastInked = 0;
  bool firstPending = true;
  // Lines at positions below this have reached the host; the others wait in
  // the chain or the band store.
  int64_t deliveredBelow = 0;
  bool ended = false;        // the page end delivered everything
  bool orphaned = false;     // the page end failed: its last band waits in the store
  bool headerMaybe = false;  // a producing call failed before any succeeded
};

struct Model {
  bool open = false;
  int state = 1;
  int mode = 0;
  bool setUp = false;
  Job job{};
  int bandHeight = 16;
  std::vector<ModelPage> pages;
  std::vector<uint8_t> stream;  // everything the host received in this job
};

// Lines at positions below this have reached the host: all of them.
inline constexpr int64_t kEverything = std::numeric_limits<int64_t>::max();

// The page a page call works on: the last one started.
ModelPage* OpenPage(Model& model);
// The page whose band store holds lines left by a failed page end (mode 1
// only reaches it again, through the job's final flush).
ModelPage* OrphanPage(Model& model);
// A new page or a close: lines a failed page end left in the store are lost.
void DropOrphans(Model& model);
// Appends a list's bytes to the job's stream, checking its chunks.
void Receive(Model& model, const OutputList* list, long step);

}  // namespace inkband::fuzzing
