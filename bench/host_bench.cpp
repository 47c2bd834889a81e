// The host pipeline on an A4 600 dpi photograph (4800 x 7016 RGB, six planes
// of six levels: model 410, media 16, quality 0), three ways timed side by
// side in each iteration:
//   reference  the first pipeline: separation, diffusion and packing one
//              pixel at a time with divisions (tests/support), on one thread
//   1 thread   PrintJob with PipelineOptions::threads = 1
//   default    PrintJob on DefaultHalftoneThreads
// Counters: seconds of each, ref_vs_1thread and 1thread_vs_default (time
// ratios, above 1 is faster). And the halftoning stages alone, per row.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/image_rows.h"
#include "inkband/output.h"
#include "print/error_diffusion.h"
#include "print/ink_separation.h"
#include "print/job_settings.h"
#include "print/print_pipeline.h"
#include "support/reference_halftone.h"

namespace inkband::host {
namespace {

constexpr int kWidth = 4800;
constexpr int kLines = 7016;
constexpr int kSourceRows = 64;  // rows cycled through, so the source stays small

// Smooth tones with grain, as a photograph: sky, hills and a textured foreground.
std::vector<uint8_t> PhotoRows() {
  std::vector<uint8_t> rows(static_cast<size_t>(kWidth) * 3 * kSourceRows);
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int> grain(-24, 23);
  for (int y = 0; y < kSourceRows; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int base[3] = {90 + x * 120 / kWidth, 150 + y, 235 - x * 180 / kWidth};
      for (int c = 0; c < 3; ++c) {
        const int v = base[c] + grain(rng);
        rows[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3 +
             static_cast<size_t>(c)] = static_cast<uint8_t>(v < 0     ? 0
                                                            : v > 255 ? 255
                                                                      : v);
      }
    }
  }
  return rows;
}

const uint8_t* Row(const std::vector<uint8_t>& rows, int y) {
  return rows.data() + static_cast<size_t>(y % kSourceRows) * kWidth * 3;
}

JobSettings PhotoSettings() {
  JobSettings s;
  s.modelCode = 410;
  s.SetField(kFieldMediaCode, 16);
  s.SetField(kFieldQualityCode, 0);
  return s;
}

class DiscardSink : public ByteSink {
 public:
  void Write(const uint8_t*, size_t size) override { bytes += size; }
  size_t bytes = 0;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The first pipeline, as it fed the library: one row at a time, every stage
// on this thread.
void PrintReference(const JobSettings& settings, const std::vector<uint8_t>& rows) {
  const JobLayout layout = DescribeJob(settings);
  reference::ReferenceSeparator separator(layout, false, false);
  reference::ReferenceDiffusion diffusion[OUTPUT_MAX_PLANES];
  std::vector<uint8_t> coverage[OUTPUT_MAX_PLANES], packed[OUTPUT_MAX_PLANES];
  std::vector<uint8_t> levels(kWidth);
  uint8_t* cov[OUTPUT_MAX_PLANES] = {};
  for (int p = 0; p < layout.planeCount; ++p) {
    diffusion[p].Start(kWidth, layout.planes[static_cast<size_t>(p)].levels);
    coverage[p].assign(kWidth, 0);
    packed[p].assign(static_cast<size_t>(PackedBytes(kWidth, layout.bitsPerPixel)), 0);
    cov[p] = coverage[p].data();
  }
  OutputHandle handle = nullptr;
  OutputOpen(&handle);
  OutputInitTwo(&handle, settings.record.data(), settings.modelCode);
  OutputInitPart(&handle, settings.record.data());
  size_t sent = 0;
  for (int y = 0; y < kLines; ++y) {
    separator.Separate(Row(rows, y), PixelFormat::kRgb, kWidth, cov);
    LineInput input{};
    input.lineNumber = y;
    for (int p = 0; p < layout.planeCount; ++p) {
      input.planes[p].width = kWidth;
      bool inked = false;
      if (separator.PlaneUsed(p)) {
        diffusion[p].Row(coverage[p].data(), levels.data());
        reference::ReferencePackPixels(levels.data(), kWidth, layout.bitsPerPixel,
                                       packed[p].data());
        for (uint8_t b : packed[p]) inked |= b != 0;
      }
      input.planes[p].data = inked ? packed[p].data() : nullptr;
    }
    OutputList* list = nullptr;
    OutputProduceTwo(&handle, &input, &list);
    sent += reinterpret_cast<uintptr_t>(list) & 1;
    OutputComplete(&handle, 0);
  }
  OutputList* list = nullptr;
  OutputFlush(&handle, &list);
  OutputComplete(&handle, 0);
  OutputClose(&handle);
  benchmark::DoNotOptimize(sent);
}

void PrintWithPipeline(const JobSettings& settings, const std::vector<uint8_t>& rows, int threads) {
  DiscardSink sink;
  PipelineOptions options;
  options.threads = threads;
  PrintJob job(settings, sink, options);
  job.BeginPage(kWidth, PixelFormat::kRgb);
  for (int y = 0; y < kLines; ++y) job.AddRow(Row(rows, y));
  job.Finish();
  benchmark::DoNotOptimize(sink.bytes);
}

void BM_PhotoPagePrint(benchmark::State& state) {
  const std::vector<uint8_t> rows = PhotoRows();
  const JobSettings settings = PhotoSettings();
  double reference = 0, one = 0, many = 0;
  int threads = 0;
  {
    VectorSink probe;
    PipelineOptions options;
    options.threads = 0;
    threads = PrintJob(settings, probe, options).threads();
  }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    PrintReference(settings, rows);
    reference += Seconds(start);
    start = std::chrono::steady_clock::now();
    PrintWithPipeline(settings, rows, 1);
    const double t1 = Seconds(start);
    one += t1;
    start = std::chrono::steady_clock::now();
    PrintWithPipeline(settings, rows, 0);
    many += Seconds(start);
    state.SetIterationTime(t1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["reference_s"] = reference / n;
  state.counters["1thread_s"] = one / n;
  state.counters["default_s"] = many / n;
  state.counters["threads"] = threads;
  state.counters["ref_vs_1thread"] = reference / one;
  state.counters["1thread_vs_default"] = one / many;
}
BENCHMARK(BM_PhotoPagePrint)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Diffusion of one plane row of six levels: the reference and the fast loop.
void BM_DiffusionRow(benchmark::State& state) {
  const bool fast = state.range(0) == 1;
  std::vector<uint8_t> coverage(static_cast<size_t>(kWidth) * kSourceRows);
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> grain(60, 200);
  for (uint8_t& c : coverage) c = static_cast<uint8_t>(grain(rng));
  std::vector<uint8_t> levels(kWidth);
  ErrorDiffusion diffusion;
  reference::ReferenceDiffusion slow;
  diffusion.Start(kWidth, 6);
  slow.Start(kWidth, 6);
  int y = 0;
  for (auto _ : state) {
    const uint8_t* row = coverage.data() + static_cast<size_t>(y++ % kSourceRows) * kWidth;
    if (fast) {
      diffusion.Row(row, levels.data());
    } else {
      slow.Row(row, levels.data());
    }
    benchmark::DoNotOptimize(levels.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth);
  state.SetLabel(fast ? "fast" : "reference");
}
BENCHMARK(BM_DiffusionRow)->Arg(0)->Arg(1);

// Separation of one RGB row into six planes: the reference and every path.
void BM_SeparationRow(benchmark::State& state) {
  const std::vector<uint8_t> rows = PhotoRows();
  const JobLayout layout = DescribeJob(PhotoSettings());
  const InkSeparator fast(layout, false, false);
  const reference::ReferenceSeparator slow(layout, false, false);
  std::vector<uint8_t> coverage[OUTPUT_MAX_PLANES];
  uint8_t* cov[OUTPUT_MAX_PLANES] = {};
  for (int p = 0; p < OUTPUT_MAX_PLANES; ++p) {
    coverage[p].assign(kWidth, 0);
    cov[p] = coverage[p].data();
  }
  const int which = static_cast<int>(state.range(0));
  const HostVectorPath path = static_cast<HostVectorPath>(which - 1);
  if (which > 0 && !HostVectorPathAvailable(path)) {
    state.SkipWithError("path not available on this CPU");
    return;
  }
  int y = 0;
  for (auto _ : state) {
    if (which == 0) {
      slow.Separate(Row(rows, y++), PixelFormat::kRgb, kWidth, cov);
    } else {
      fast.Separate(Row(rows, y++), PixelFormat::kRgb, kWidth, cov, path);
    }
    benchmark::DoNotOptimize(cov[0]);
  }
  state.SetItemsProcessed(state.iterations() * kWidth);
  state.SetLabel(which == 0 ? "reference" : HostVectorPathName(path));
}
BENCHMARK(BM_SeparationRow)->DenseRange(0, 3);

// Rows of the photograph cycled through, as a reader hands them out.
class CycledRows final : public ImageRows {
 public:
  CycledRows(const std::vector<uint8_t>& rows, int width, int height)
      : rows_(rows), row_(static_cast<size_t>(width) * 3) {
    SetShape(width, height, PixelFormat::kRgb);
  }

 private:
  const uint8_t* DecodeRow(int y) override {
    const uint8_t* from = rows_.data() + static_cast<size_t>(y % kSourceRows) * row_.size();
    std::copy(from, from + row_.size(), row_.begin());
    return row_.data();
  }
  const std::string& name() const noexcept override { return name_; }
  const std::vector<uint8_t>& rows_;
  std::vector<uint8_t> row_;
  std::string name_ = "cycled rows";
};

// --fit of a whole A4 sheet rendered at 600 dpi (4958 x 7017) into the
// printable area (4661 x 6597 rows, boxes of one and two pixels), against
// halftoning the photo page on one thread, in the same iteration. Counters:
// scale_ms per page and scale_vs_halftone, the share of halftoning's time
// the scaler adds.
void BM_FitScaling(benchmark::State& state) {
  const int sheetWidth = 4958, sheetHeight = 7017, fitWidth = 4661;
  std::vector<uint8_t> rows(static_cast<size_t>(sheetWidth) * 3 * kSourceRows);
  std::mt19937 rng(5);
  for (uint8_t& b : rows) b = static_cast<uint8_t>(rng());
  const JobSettings settings = PhotoSettings();
  double scale = 0, halftone = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    CycledRows source(rows, sheetWidth, sheetHeight);
    ScaledRows scaled(source, fitWidth);
    uint8_t any = 0;
    for (int y = 0; y < scaled.height(); ++y) any ^= scaled.NextRow()[y % fitWidth];
    benchmark::DoNotOptimize(any);
    const double t = Seconds(start);
    scale += t;
    start = std::chrono::steady_clock::now();
    PrintWithPipeline(settings, PhotoRows(), 1);
    halftone += Seconds(start);
    state.SetIterationTime(t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["scale_ms"] = scale / n * 1000;
  state.counters["scale_vs_halftone"] = scale / halftone;
}
BENCHMARK(BM_FitScaling)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace inkband::host
