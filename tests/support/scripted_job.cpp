#include "support/scripted_job.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "support/instrumented_blocks.h"
#include "support/test_host.h"

namespace inkband::reliability {

namespace blocks = inkband::testing;

void ScriptJob::SetField(int offset, int16_t value) {
  testing::SetRecordField(settings, offset, value);
}

LineInput ScriptLine::Input() const {
  LineInput line{};
  line.lineNumber = number;
  for (size_t i = 0; i < planes.size() && i < OUTPUT_MAX_PLANES; ++i) {
    const ScriptPlane& plane = planes[i];
    line.planes[i] = PlaneLine{plane.null ? nullptr : plane.pixels.data(), plane.width,
                               plane.leftMargin, plane.rightMargin};
  }
  return HostLine(line);
}

int LevelsOf(const ScriptJob& job, int plane) {
  if (job.bitsPerPixel == 1) return 2;
  return job.kinds[plane] == 1 ? 5 : job.kinds[plane] == 2 ? 6 : 16;
}

uint64_t PixelSource::Next() {
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

ScriptPlane PixelSource::Plane(const ScriptJob& job, int plane, int16_t width, int density) {
  ScriptPlane out;
  out.width = width;
  const int b = job.bitsPerPixel;
  const int levels = LevelsOf(job, plane);
  const int32_t pixels = width > 0 ? width : 0;
  out.pixels.assign((static_cast<size_t>(pixels) * static_cast<size_t>(b) + 7) / 8, 0);
  const int p = 8 / b;
  for (int32_t i = 0; i < pixels; ++i) {
    if (static_cast<int>(Next() % 100) >= density) continue;
    const int v = 1 + static_cast<int>(Next() % static_cast<uint64_t>(levels - 1));
    out.pixels[static_cast<size_t>(i / p)] |= static_cast<uint8_t>(v << (8 - b * (i % p + 1)));
  }
  return out;
}

namespace {

// The host side of one run.
class Host {
 public:
  Host(const ScriptJob& job, OnFailure onFailure, JobRun& run)
      : job_(job), onFailure_(onFailure), run_(run) {}

  void Run() {
    if (!OpenAndSetUp()) return Close();
    for (size_t p = 0; p < job_.pages.size(); ++p) {
      if (!Page(p)) return Close();
    }
    if (job_.modeOne) {
      // The job ends with a flush of its own.
      if (!EndCall("OutputFlush (job end)", true) || !Complete("job end")) return Close();
    }
    Close();
  }

 private:
  // Makes one call, recording its result, its allocations and whether one of
  // them was refused. want is the call's success result, failure the result
  // it may give when an allocation is refused (0: it may not fail).
  bool Call(const std::string& name, uint16_t want, uint16_t failure,
            const std::function<uint16_t()>& call) {
    CallRecord record;
    record.name = name;
    const long attempts = blocks::AllocationCount();
    const long refused = blocks::RefusedCount();
    record.result = call();
    record.allocations = blocks::AllocationCount() - attempts;
    record.refusedAllocation = blocks::RefusedCount() != refused;
    const bool failed = record.result != want;
    run_.calls.push_back(record);
    if (failed && (failure == 0 || record.result != failure)) {
      Problem(name + " answered " + Hex(record.result));
    } else if (failed && !record.refusedAllocation) {
      Problem(name + " failed although no allocation was refused");
    } else if (!failed && record.refusedAllocation) {
      Problem(name + " succeeded although an allocation was refused");
    }
    return !failed;
  }

  static std::string Hex(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", v);
    return text;
  }

  void Problem(const std::string& what) {
    if (run_.problem.empty()) run_.problem = what;
  }
  bool Stopped() const { return !run_.problem.empty(); }

  void Take(const OutputList* list) {
    if (list == nullptr) return Problem(run_.calls.back().name + " handed back no list");
    std::vector<uint8_t>& out = run_.calls.back().output;
    out = testing::ListBytes(list);
    run_.stream.insert(run_.stream.end(), out.begin(), out.end());
  }

  bool GiveUp() {
    run_.gaveUp = true;
    return false;
  }

  bool OpenAndSetUp() {
    for (;;) {
      if (!Call("OutputOpen", OUTPUT_VERSION, OUTPUT_OPEN_FAILED,
                [&] { return OutputOpen(&handle_); })) {
        if (Stopped() || onFailure_ == OnFailure::kGiveUp) return GiveUp();
        continue;
      }
      for (;;) {
        if (Call("OutputInitTwo", OUTPUT_OK, OUTPUT_REFUSED,
                 [&] { return OutputInitTwo(&handle_, job_.settings.data(), job_.modelCode); })) {
          return true;
        }
        if (Stopped() || onFailure_ == OnFailure::kGiveUp) return GiveUp();
        // Mode 1 refuses a second set-up: start over with a fresh context.
        if (job_.modeOne) break;
      }
      Call("OutputClose", OUTPUT_OK, 0, [&] { return OutputClose(&handle_); });
    }
  }

  bool Complete(const std::string& what) {
    return Call("OutputComplete after " + what, OUTPUT_OK, 0,
                [&] { return OutputComplete(&handle_, 0); });
  }

  bool Page(size_t p) {
    const ScriptPage& page = job_.pages[p];
    std::vector<uint8_t> settings = job_.settings;
    testing::SetRecordField(settings, testing::kRCommandModeField, page.rCommandMode);
    const std::string where = "page " + std::to_string(p + 1);
    if (!Call("OutputInitPart " + where, OUTPUT_OK, 0,
              [&] { return OutputInitPart(&handle_, settings.data()); })) {
      return false;
    }
    for (size_t l = 0; l < page.lines.size(); ++l) {
      const LineInput line = page.lines[l].Input();
      const std::string name = "OutputProduceTwo " + where + " line " + std::to_string(l + 1);
      for (;;) {
        OutputList* list = nullptr;
        if (Call(name, OUTPUT_OK, OUTPUT_NO_MEMORY,
                 [&] { return OutputProduceTwo(&handle_, &line, &list); })) {
          Take(list);
          break;
        }
        if (Stopped() || onFailure_ == OnFailure::kGiveUp) return GiveUp();
      }
      if (!Complete(name)) return false;
    }
    const bool ended =
        EndCall((job_.modeOne ? "OutputFormFeed " : "OutputFlush ") + where, !job_.modeOne);
    if (Stopped() || (!ended && onFailure_ == OnFailure::kGiveUp)) return GiveUp();
    return Complete(where);
  }

  // A page end (or in mode 1 the job end). It moves the sequence on even
  // when it fails; its list is then empty.
  bool EndCall(const std::string& name, bool flush) {
    OutputList* list = nullptr;
    OutputResult* result = nullptr;
    const bool ok = Call(name, OUTPUT_OK, OUTPUT_NO_MEMORY, [&] {
      return flush ? OutputFlush(&handle_, &list) : OutputFormFeed(&handle_, &result, 0);
    });
    if (!flush) list = result == nullptr ? nullptr : testing::ResultList(result);
    if (list == nullptr) {
      Problem(name + " handed back nothing");
    } else if (!ok && testing::ListCount(list) != 0) {
      Problem(name + " failed but listed buffers");
    } else {
      Take(list);
    }
    return ok;
  }

  void Close() {
    if (Call("OutputClose", OUTPUT_OK, 0, [&] { return OutputClose(&handle_); }) &&
        handle_ != nullptr) {
      Problem("OutputClose left the handle");
    }
  }

  const ScriptJob& job_;
  OnFailure onFailure_;
  JobRun& run_;
  OutputHandle handle_ = nullptr;
};

ScriptJob MakeJob(const std::string& name, int32_t modelCode, int16_t media, int16_t grey,
                  int16_t quality, int16_t fourPlanes, bool modeOne, bool eightLines,
                  int planeCount, int bitsPerPixel, std::initializer_list<int16_t> kinds) {
  ScriptJob job;
  job.name = name;
  job.modelCode = modelCode;
  job.SetField(testing::kMediaCodeField, media);
  job.SetField(testing::kGreyModeField, grey);
  job.SetField(testing::kBandResolutionField, eightLines ? 300 : 600);
  job.SetField(testing::kSequenceModeField, modeOne ? 1 : 0);
  job.SetField(testing::kQualityCodeField, quality);
  job.SetField(testing::kFourPlaneOverrideField, fourPlanes);
  job.modeOne = modeOne;
  job.bandHeight = modeOne || eightLines ? 8 : 16;
  job.planeCount = planeCount;
  job.bitsPerPixel = bitsPerPixel;
  int i = 0;
  for (int16_t kind : kinds) job.kinds[i++] = kind;
  return job;
}

ScriptLine MakeLine(const ScriptJob& job, PixelSource& pixels, int32_t number, int16_t width,
                    int density) {
  ScriptLine line;
  line.number = number;
  for (int p = 0; p < job.planeCount; ++p)
    line.planes.push_back(pixels.Plane(job, p, width, density));
  return line;
}

}  // namespace

JobRun RunJob(const ScriptJob& job, OnFailure onFailure) {
  JobRun run;
  Host(job, onFailure, run).Run();
  return run;
}

std::vector<ScriptJob> SweepJobs() {
  std::vector<ScriptJob> jobs;
  PixelSource px(20261222);

  {
    // One 1-bit plane: a band of wide lines that fills two chain buffers, a
    // raster skip of more than 32767 bands, and a second page without ESC ( r.
    ScriptJob job = MakeJob("one 1-bit plane, mode 0", 410, 7, 1, 15, 0, false, false, 1, 1, {0});
    ScriptPage page;
    for (int32_t n = 0; n < 20; ++n)
      page.lines.push_back(MakeLine(job, px, n, 2000, n % 3 ? 2 : 40));
    for (int32_t n = 32; n < 48; ++n) page.lines.push_back(MakeLine(job, px, n, 30000, 90));
    page.lines.push_back(MakeLine(job, px, 48 + 16 * 40000, 700, 10));
    page.lines.push_back(MakeLine(job, px, 49 + 16 * 40000, 700, 10));
    job.pages.push_back(page);
    ScriptPage second;
    second.rCommandMode = 10;
    for (int32_t n = 5; n < 9; ++n) second.lines.push_back(MakeLine(job, px, n, 333, 20));
    job.pages.push_back(second);
    jobs.push_back(job);
  }
  {
    // Four 1-bit planes in 8-line bands; margins and a null plane.
    ScriptJob job = MakeJob("four 1-bit planes, 8-line bands, mode 0", 410, 7, 0, 15, 0, false,
                            true, 4, 1, {0, 0, 0, 0});
    ScriptPage page;
    page.rCommandMode = 2;
    for (int32_t n = 3; n < 30; n += 2) {
      ScriptLine line = MakeLine(job, px, n, 5000, 30);
      line.planes[0].leftMargin = 17;
      line.planes[1].rightMargin = 33;
      line.planes[2].null = n % 4 == 1;
      page.lines.push_back(line);
    }
    job.pages.push_back(page);
    jobs.push_back(job);
  }
  {
    // Six-level and 16-level planes: a band of six wide planes fills several
    // chain buffers.
    ScriptJob job = MakeJob("six-level and 16-level planes, mode 0", 412, 29, 0, 0, 0, false, false,
                            6, 4, {2, 2, 2, 2, 0, 0});
    ScriptPage page;
    page.rCommandMode = 1;
    for (int32_t n = 0; n < 16; ++n) page.lines.push_back(MakeLine(job, px, n, 4000, 70));
    // The page's last band is wider and fuller than the first: its flush
    // needs more buffers than earlier calls left for reuse.
    for (int32_t n = 32; n < 47; ++n) page.lines.push_back(MakeLine(job, px, n, 8000, 70));
    job.pages.push_back(page);
    ScriptPage second;
    for (int32_t n = 0; n < 3; ++n) second.lines.push_back(MakeLine(job, px, 7 * n, 61, 50));
    job.pages.push_back(second);
    jobs.push_back(job);
  }
  {
    // Five-level planes in mode 1 over three pages, one with a raster skip of
    // more than 65535 bands, one without any inked line.
    ScriptJob job = MakeJob("five-level planes, mode 1", 410, 29, 0, 15, 0, true, false, 6, 4,
                            {1, 1, 1, 1, 1, 1});
    ScriptPage page;
    for (int32_t n = 0; n < 12; ++n) page.lines.push_back(MakeLine(job, px, n, 3000, 60));
    page.lines.push_back(MakeLine(job, px, 8 * 70000, 200, 30));
    job.pages.push_back(page);
    ScriptPage blank;
    blank.lines.push_back(MakeLine(job, px, 0, 100, 0));
    job.pages.push_back(blank);
    ScriptPage last;
    for (int32_t n = 9; n < 21; ++n) last.lines.push_back(MakeLine(job, px, n, 1200, 50));
    job.pages.push_back(last);
    jobs.push_back(job);
  }
  {
    // Seven planes: one call completes two bands whose commands need more
    // buffers than the list array first holds.
    ScriptJob job = MakeJob("seven planes, more than 16 buffers in one call, mode 0", 411, 28, 0, 0,
                            0, false, false, 7, 4, {2, 2, 2, 2, 2, 2, 2});
    ScriptPage page;
    for (int32_t n = 0; n < 5; ++n) page.lines.push_back(MakeLine(job, px, n, 32767, 100));
    for (int32_t n = 5; n < 15; ++n) page.lines.push_back(MakeLine(job, px, n, 2500, 100));
    page.lines.push_back(MakeLine(job, px, 31, 32767, 100));
    page.lines.push_back(MakeLine(job, px, 40, 300, 5));
    job.pages.push_back(page);
    jobs.push_back(job);
  }
  {
    // Four six-level planes (the override) in mode 1; a page without lines.
    ScriptJob job =
        MakeJob("four-plane override, mode 1", 410, 0, 0, 0, 1, true, false, 4, 4, {2, 2, 2, 2});
    ScriptPage page;
    // Both the first and the last page end in a band that needs new
    // buffers: a failed form feed loses the first one, while the last one
    // still goes out with the job's final flush.
    for (int32_t n = 2; n < 16; ++n) page.lines.push_back(MakeLine(job, px, n, 1500, 40));
    for (int32_t n = 16; n < 20; ++n) page.lines.push_back(MakeLine(job, px, n, 9000, 80));
    job.pages.push_back(page);
    job.pages.push_back(ScriptPage{});
    ScriptPage last;
    for (int32_t n = 0; n < 7; ++n) last.lines.push_back(MakeLine(job, px, n, 8000, 80));
    job.pages.push_back(last);
    jobs.push_back(job);
  }
  {
    // A 9-level unpacked plane among six-level ones, 8-line bands.
    ScriptJob job = MakeJob("9-level plane among six-level ones, mode 0", 410, 0, 0, 0, 0, false,
                            true, 6, 4, {2, 2, 2, 0, 2, 2});
    ScriptPage page;
    for (int32_t n = 0; n < 10; ++n) page.lines.push_back(MakeLine(job, px, n * 3, 2500, 50));
    job.pages.push_back(page);
    jobs.push_back(job);
  }
  return jobs;
}

}  // namespace inkband::reliability
