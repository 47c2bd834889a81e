// Whole pages through the ten calls: OutputOpen to OutputClose, one page per
// job, every line handed over with its planes, every output list taken by a
// sink that discards the bytes. Each iteration also copies the same page
// input with one memcpy into a page-sized buffer, and reads it once more
// without writing anything (an OR over 64-bit words), each timed right after
// the job, so that all three figures share the machine's state of the moment.
// The bare read is the floor for any pass over a page that is not in cache.
//
// Three feeds: the whole page held in memory (every byte comes from DRAM, as
// when a host renders a page before printing it); a band buffer (16 lines of
// every plane, 238 KB for six 4-bit planes, handed over again and again as a
// host that renders band by band does; the input then stays in L2, and the
// baselines copy and read that band once per band of the page); and, for the
// blank page only, every plane handed over as NULL.
//
// Reported per benchmark:
//   bytes_per_second  plane input through the library (manual time: the job only)
//   vs_memcpy         time of the job / time of the memcpy of its input
//   vs_memcpy_min     fastest job / fastest memcpy of the run
//   vs_read           time of the job / time of the bare read of its input
//   memcpy_GBps       the memcpy's own rate in the same run
//   out_bytes         printer bytes per page
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_pages.h"
#include "encode/dot_pack.h"
#include "encode/packbits.h"
#include "inkband/output.h"

namespace inkband::bench {
namespace {

enum class PageKind { kBlankSix, kText, kFourPlaneText, kPhotoSix, kPhotoSeven };
enum class Feed { kPage, kBand, kNull };

inline constexpr int kFeedBandLines = 16;
// The band buffer holds these page lines: inside the photograph's picture
// area, past its border.
inline constexpr int kFeedBandFirst = 1008;

// Where line y of the job comes from. The null feed hands every plane over as
// NULL, as a host does that knows its blank planes; its baselines are those
// of the page it stands for.
const uint8_t* FeedLine(const Page& page, Feed feed, int y, int plane) noexcept {
  if (feed == Feed::kNull) return nullptr;
  if (feed == Feed::kPage) return page.Line(y, plane);
  return page.Line(kFeedBandFirst + y % kFeedBandLines, plane);
}

size_t LineGroupBytes(const Page& page, int lines) noexcept {
  return static_cast<size_t>(lines) * static_cast<size_t>(page.layout.planeCount) *
         static_cast<size_t>(page.bytesPerLine);
}

// One page is kept at a time: the largest is 122 MB, and Google Benchmark
// calls a benchmark function several times while it settles the iteration
// count.
const Page& CachedPage(PageKind kind) {
  static PageKind cachedKind;
  static std::unique_ptr<Page> cached;
  if (!cached || cachedKind != kind) {
    cached.reset();
    switch (kind) {
      case PageKind::kBlankSix:
        cached = std::make_unique<Page>(MakeBlankPage(kLayoutSixLevel));
        break;
      case PageKind::kText:
        cached = std::make_unique<Page>(MakeTextPage());
        break;
      case PageKind::kFourPlaneText:
        cached = std::make_unique<Page>(MakeFourPlaneTextPage());
        break;
      case PageKind::kPhotoSix:
        cached = std::make_unique<Page>(MakePhotoPage(kLayoutSixLevel, 0x5eed6));
        break;
      case PageKind::kPhotoSeven:
        cached = std::make_unique<Page>(MakePhotoPage(kLayoutSevenPlane, 0x5eed7));
        break;
    }
    cachedKind = kind;
  }
  return *cached;
}

// The memcpy's destination, as large as the page and written once before the
// first timing so that its memory is mapped.
uint8_t* CopyTarget(size_t bytes) {
  static std::unique_ptr<uint8_t[]> target;
  static size_t size = 0;
  if (size < bytes) {
    target.reset();
    target = std::make_unique<uint8_t[]>(bytes);
    std::memset(target.get(), 1, bytes);
    size = bytes;
  }
  return target.get();
}

// The sink: the bytes a host would send, counted and then dropped. Reading
// each buffer's first byte keeps the list's addresses honest without turning
// the sink into a second memcpy.
uint64_t Discard(const OutputList* list) noexcept {
  uint64_t bytes = 0;
  for (uint16_t i = 0; i < list->count; ++i) {
    const uint8_t* data = list->entries[i].bytes;
    const uint16_t length = list->entries[i].length;
    bytes += length;
    if (length != 0) benchmark::DoNotOptimize(data[0]);
  }
  return bytes;
}

// Every byte of the page once, four words at a time, nothing written.
uint64_t ReadPass(const uint8_t* bytes, size_t size) noexcept {
  uint64_t a = 0, b = 0, c = 0, d = 0;
  size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    uint64_t w[4];
    std::memcpy(w, bytes + i, sizeof w);
    a |= w[0];
    b |= w[1];
    c |= w[2];
    d |= w[3];
  }
  for (; i < size; ++i) a |= bytes[i];
  return a | b | c | d;
}

void PutField(OutputParams& params, int offset, int16_t value) {
  auto* raw = reinterpret_cast<uint8_t*>(&params);
  raw[offset] = static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xff);
  raw[offset + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

OutputParams JobSettings(const PageLayout& layout) {
  OutputParams params;
  std::memset(&params, 0, sizeof params);
  PutField(params, offsetof(OutputParams, mediaCode), layout.mediaCode);
  PutField(params, offsetof(OutputParams, greyMode), layout.greyMode);
  PutField(params, offsetof(OutputParams, bandResolution), 600);  // 16-line bands
  PutField(params, offsetof(OutputParams, sequenceMode), 0);
  PutField(params, offsetof(OutputParams, qualityCode), layout.qualityCode);
  return params;
}

// One job of one page. Adds its printer bytes to outBytes; on failure returns
// false with the reason in error.
bool PrintPage(const Page& page, Feed feed, uint64_t& outBytes, std::string& error) {
  const OutputParams params = JobSettings(page.layout);
  OutputHandle handle = nullptr;
  if (OutputOpen(&handle) != OUTPUT_VERSION) {
    error = "OutputOpen failed";
    return false;
  }
  bool ok = OutputInitTwo(&handle, &params, page.layout.modelCode) == OUTPUT_OK &&
            OutputInitPart(&handle, &params) == OUTPUT_OK;
  if (!ok) error = "job set-up failed";
  LineInput line;
  std::memset(&line, 0, sizeof line);
  const int planes = page.layout.planeCount;
  for (int y = 0; ok && y < page.lines; ++y) {
    line.lineNumber = y;
    for (int p = 0; p < planes; ++p) {
      line.planes[p].data = FeedLine(page, feed, y, p);
      line.planes[p].width = static_cast<int16_t>(kPageWidth);
    }
    OutputList* list = nullptr;
    if (OutputProduceTwo(&handle, &line, &list) != OUTPUT_OK) {
      error = "OutputProduceTwo failed at line " + std::to_string(y);
      ok = false;
      break;
    }
    outBytes += Discard(list);
    ok = OutputComplete(&handle, 0) == OUTPUT_OK;
    if (!ok) error = "OutputComplete failed";
  }
  if (ok) {
    OutputList* list = nullptr;
    ok = OutputFlush(&handle, &list) == OUTPUT_OK;
    if (ok) {
      outBytes += Discard(list);
      ok = OutputComplete(&handle, 0) == OUTPUT_OK;
    }
    if (!ok) error = "page end failed";
  }
  OutputClose(&handle);
  return ok;
}

// The baselines over the same input as the job: the page at once, or the
// band buffer once for every band of the page (the last band short).
void CopyInput(const Page& page, Feed feed, uint8_t* target) noexcept {
  if (feed != Feed::kBand) {
    std::memcpy(target, page.pixels.data(), page.Bytes());
    return;
  }
  for (int y = 0; y < page.lines; y += kFeedBandLines) {
    const int lines = std::min(kFeedBandLines, page.lines - y);
    std::memcpy(target, page.Line(kFeedBandFirst, 0), LineGroupBytes(page, lines));
    benchmark::ClobberMemory();
  }
}

uint64_t ReadInput(const Page& page, Feed feed) noexcept {
  if (feed != Feed::kBand) return ReadPass(page.pixels.data(), page.Bytes());
  uint64_t any = 0;
  for (int y = 0; y < page.lines; y += kFeedBandLines) {
    const int lines = std::min(kFeedBandLines, page.lines - y);
    uint64_t band = ReadPass(page.Line(kFeedBandFirst, 0), LineGroupBytes(page, lines));
    benchmark::DoNotOptimize(band);
    any |= band;
  }
  return any;
}

void BM_Page(benchmark::State& state, PageKind kind, Feed feed) {
  const Page& page = CachedPage(kind);
  uint8_t* target = CopyTarget(page.Bytes());
  using Clock = std::chrono::steady_clock;
  double jobSeconds = 0, copySeconds = 0, readSeconds = 0;
  double fastestJob = 1e30, fastestCopy = 1e30;
  int64_t baselineRuns = 0;
  uint64_t outBytes = 0;
  for (auto _ : state) {
    uint64_t pageOut = 0;
    std::string error;
    const auto t0 = Clock::now();
    const bool ok = PrintPage(page, feed, pageOut, error);
    const auto t1 = Clock::now();
    if (!ok) {
      state.SkipWithError(error.c_str());
      return;
    }
    const double job = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(job);
    jobSeconds += job;
    fastestJob = std::min(fastestJob, job);
    outBytes = pageOut;
    // The baselines follow the job on every iteration, except where they
    // take far longer than the job (the NULL feed): there they are sampled
    // so as to spend no more than twice the job's time.
    if (copySeconds + readSeconds <= 2 * jobSeconds) {
      const auto t2 = Clock::now();
      CopyInput(page, feed, target);
      benchmark::ClobberMemory();
      const auto t3 = Clock::now();
      benchmark::DoNotOptimize(ReadInput(page, feed));
      const auto t4 = Clock::now();
      const double copy = std::chrono::duration<double>(t3 - t2).count();
      copySeconds += copy;
      fastestCopy = std::min(fastestCopy, copy);
      readSeconds += std::chrono::duration<double>(t4 - t3).count();
      ++baselineRuns;
    }
  }
  const double perJob = jobSeconds / static_cast<double>(state.iterations());
  const double perCopy = copySeconds / static_cast<double>(baselineRuns);
  const double perRead = readSeconds / static_cast<double>(baselineRuns);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(page.Bytes()));
  state.counters["vs_memcpy"] = perJob / perCopy;
  // The fastest job against the fastest copy: on a loaded machine the least
  // disturbed run of each.
  state.counters["vs_memcpy_min"] = fastestJob / fastestCopy;
  state.counters["vs_read"] = perJob / perRead;
  state.counters["memcpy_GBps"] = static_cast<double>(page.Bytes()) / perCopy / 1e9;
  state.counters["out_bytes"] = static_cast<double>(outBytes);
}

#define INKBAND_PAGE_BENCHMARK(name, kind, feed) \
  BENCHMARK_CAPTURE(BM_Page, name, kind, feed)   \
      ->UseManualTime()                          \
      ->MinTime(2.0)                             \
      ->Unit(benchmark::kMillisecond)

INKBAND_PAGE_BENCHMARK(blank_six_level, PageKind::kBlankSix, Feed::kPage);
INKBAND_PAGE_BENCHMARK(sparse_text_k, PageKind::kText, Feed::kPage);
INKBAND_PAGE_BENCHMARK(sparse_text_cmyk, PageKind::kFourPlaneText, Feed::kPage);
INKBAND_PAGE_BENCHMARK(photo_six_level, PageKind::kPhotoSix, Feed::kPage);
INKBAND_PAGE_BENCHMARK(photo_seven_plane, PageKind::kPhotoSeven, Feed::kPage);
INKBAND_PAGE_BENCHMARK(blank_six_level_band, PageKind::kBlankSix, Feed::kBand);
INKBAND_PAGE_BENCHMARK(photo_six_level_band, PageKind::kPhotoSix, Feed::kBand);
INKBAND_PAGE_BENCHMARK(blank_six_level_null, PageKind::kBlankSix, Feed::kNull);

// Many jobs at once: N threads each print the photograph from the band
// buffer (input in each core's cache, as a host rendering band by band
// gives it) in a job of its own, against one such job alone timed in the
// same iteration. The library keeps no shared state, so the jobs should
// scale with the cores until memory bandwidth or the machine's other load
// stops them.
//
//   scaling     N * (time of one job alone) / (time of the N jobs at once)
//   efficiency  scaling / N
//   cpu_cost    mean CPU time of a job among the N / CPU time of the job
//               alone: 1 when the jobs slow nothing in each other (caches,
//               memory, locks), whatever share of the machine they get
//   cpus        CPU time of the N jobs / their wall time: how many cores
//               the N jobs were given
// CPU time of the calling thread.
double ThreadCpuSeconds() noexcept {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void BM_ManyJobs(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  const Page& page = CachedPage(PageKind::kPhotoSix);
  using Clock = std::chrono::steady_clock;
  double aloneSeconds = 0, togetherSeconds = 0, aloneCpu = 0, togetherCpu = 0;
  for (auto _ : state) {
    uint64_t outBytes = 0;
    std::string error;
    const double c0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    bool ok = PrintPage(page, Feed::kBand, outBytes, error);
    const auto t1 = Clock::now();
    aloneCpu += ThreadCpuSeconds() - c0;
    std::vector<int> done(static_cast<size_t>(jobs), 0);
    std::vector<double> cpu(static_cast<size_t>(jobs), 0.0);
    std::latch ready(jobs + 1);
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) {
      threads.emplace_back([&, j] {
        uint64_t bytes = 0;
        std::string why;
        ready.arrive_and_wait();
        const double start = ThreadCpuSeconds();
        done[static_cast<size_t>(j)] = PrintPage(page, Feed::kBand, bytes, why) ? 1 : 0;
        cpu[static_cast<size_t>(j)] = ThreadCpuSeconds() - start;
      });
    }
    ready.arrive_and_wait();
    const auto t2 = Clock::now();
    for (std::thread& thread : threads) thread.join();
    const auto t3 = Clock::now();
    for (int d : done) ok = ok && d == 1;
    for (double c : cpu) togetherCpu += c;
    if (!ok) {
      state.SkipWithError(error.empty() ? "a job failed" : error.c_str());
      return;
    }
    const double together = std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(together);
    aloneSeconds += std::chrono::duration<double>(t1 - t0).count();
    togetherSeconds += together;
  }
  const double scaling = jobs * aloneSeconds / togetherSeconds;
  state.counters["scaling"] = scaling;
  state.counters["efficiency"] = scaling / jobs;
  state.counters["cpu_cost"] = togetherCpu / jobs / aloneCpu;
  state.counters["cpus"] = togetherCpu / togetherSeconds;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * jobs *
                          static_cast<int64_t>(page.Bytes()));
}

void ManyJobsCounts(benchmark::internal::Benchmark* bench) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int n : {1, 2, 4, 8}) {
    if (n < cores) bench->Arg(n);
  }
  bench->Arg(cores);
}

BENCHMARK(BM_ManyJobs)
    ->Apply(ManyJobsCounts)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);

// The two stages that cost most on the photograph, on its own plane lines:
// the six-level packer on whole lines, and PackBits on the packed lines. The
// dithered tones of a photograph leave many short runs in the packed codes,
// which a line of uniform noise does not have. 64 lines of six planes
// (952 KB) are cycled; the memcpy of the same bytes is timed in the same way.
enum class PhotoStage { kPack, kPackBits };

void BM_PhotoLines(benchmark::State& state, PhotoStage stage) {
  constexpr int kLines = 64;
  const Page& page = CachedPage(PageKind::kPhotoSix);
  const int planes = page.layout.planeCount;
  std::vector<std::vector<uint8_t>> input;
  for (int y = kFeedBandFirst; y < kFeedBandFirst + kLines; ++y) {
    for (int p = 0; p < planes; ++p) {
      const uint8_t* line = page.Line(y, p);
      if (stage == PhotoStage::kPack) {
        input.emplace_back(line, line + page.bytesPerLine);
        continue;
      }
      std::vector<uint8_t> packed(static_cast<size_t>(page.bytesPerLine));
      const uint8_t edges[2] = {line[0], line[page.bytesPerLine - 1]};
      const int n = PackSixLevel(packed.data(), line, static_cast<int16_t>(page.bytesPerLine),
                                 nullptr, edges, 0);
      packed.resize(static_cast<size_t>(n));
      input.push_back(std::move(packed));
    }
  }
  size_t bytes = 0;
  for (const auto& line : input) bytes += line.size();
  std::vector<uint8_t> out(PackBitsBound(static_cast<size_t>(page.bytesPerLine)));
  using Clock = std::chrono::steady_clock;
  double stageSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const auto& line : input) {
      if (stage == PhotoStage::kPack) {
        const uint8_t edges[2] = {line.front(), line.back()};
        benchmark::DoNotOptimize(PackSixLevel(
            out.data(), line.data(), static_cast<int16_t>(line.size()), nullptr, edges, 0));
      } else {
        benchmark::DoNotOptimize(
            PackBitsEncodeManyRuns(out.data(), line.data(), static_cast<uint16_t>(line.size())));
      }
      benchmark::ClobberMemory();
    }
    const auto t1 = Clock::now();
    for (const auto& line : input) {
      std::memcpy(out.data(), line.data(), line.size());
      benchmark::ClobberMemory();
    }
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    stageSeconds += seconds;
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["vs_memcpy"] = stageSeconds / copySeconds;
}

BENCHMARK_CAPTURE(BM_PhotoLines, pack_six_level, PhotoStage::kPack)->UseManualTime();
BENCHMARK_CAPTURE(BM_PhotoLines, packbits_packed, PhotoStage::kPackBits)->UseManualTime();

}  // namespace
}  // namespace inkband::bench
