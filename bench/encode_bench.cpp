// The line encoders one routine at a time, on 2480-byte lines (a 4-bit plane
// line of an A4 page at 600 dpi), each beside memcpy of the same bytes and,
// for PackBits, beside libtiff's PackBits through the TIFF API. Sixteen
// different lines are cycled so that the branch predictor cannot learn one;
// together they stay in L2. Every figure is bytes of input per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_lines.h"
#include "encode/dot_pack.h"
#include "encode/packbits.h"
#include "encode/span_trim.h"

#ifdef INKBAND_HAVE_LIBTIFF
#include <tiffio.h>
#endif

namespace inkband::bench {
namespace {

void Finish(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kLineBytes));
}

void BM_Memcpy(benchmark::State& state, LineKind kind) {
  const std::vector<Line> lines = MakeLines(kind);
  Line out(kLineBytes);
  size_t i = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), lines[i++ % kLineSet].data(), kLineBytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

void BM_TrimBlank(benchmark::State& state, ScanPath path) {
  if (!ScanPathAvailable(path)) {
    state.SkipWithError("path not available on this CPU");
    return;
  }
  const std::vector<Line> lines = MakeLines(LineKind::kBlank);
  size_t i = 0;
  for (auto _ : state) {
    int16_t start = 0;
    int16_t count = static_cast<int16_t>(kLineBytes * 2);
    uint8_t edges[2];
    benchmark::DoNotOptimize(
        TrimSpanOn(path, lines[i++ % kLineSet].data(), 4, &start, &count, edges));
    benchmark::DoNotOptimize(edges);
  }
  Finish(state);
}

void BM_Pack(benchmark::State& state, int kind, ScanPath path) {
  if (!ScanPathAvailable(path)) {
    state.SkipWithError("path not available on this CPU");
    return;
  }
  const std::vector<Line> lines =
      MakeLines(kind == 1 ? LineKind::kHalftoneFive : LineKind::kHalftone);
  Line out(kLineBytes);
  size_t i = 0;
  for (auto _ : state) {
    const Line& line = lines[i++ % kLineSet];
    const uint8_t edges[2] = {line[0] != 0 ? line[0] : uint8_t{0x11}, 0};
    const auto count = static_cast<int16_t>(kLineBytes);
    benchmark::DoNotOptimize(kind == 1
                                 ? PackFiveLevelOn(path, out.data(), line.data(), count, edges, 0)
                                 : PackSixLevelOn(path, out.data(), line.data(), count, edges, 0));
    benchmark::ClobberMemory();
  }
  Finish(state);
}

void BM_PackBits(benchmark::State& state, LineKind kind, ScanPath path,
                 PackBitsMethod method = PackBitsMethod::kChosen) {
  if (!ScanPathAvailable(path)) {
    state.SkipWithError("path not available on this CPU");
    return;
  }
  const std::vector<Line> lines = MakeLines(kind);
  Line out(PackBitsBound(kLineBytes));
  size_t i = 0;
  size_t coded = 0;
  for (auto _ : state) {
    const int n = PackBitsEncodeWith(path, method, out.data(), lines[i++ % kLineSet].data(),
                                     static_cast<uint16_t>(kLineBytes));
    coded += static_cast<size_t>(n);
    benchmark::ClobberMemory();
  }
  state.counters["ratio"] =
      static_cast<double>(coded) / (static_cast<double>(state.iterations()) * kLineBytes);
  Finish(state);
}

#ifdef INKBAND_HAVE_LIBTIFF

// A TIFF "file" that throws every byte away but keeps its size, so that
// libtiff's bookkeeping of strip offsets stays consistent.
struct DiscardSink {
  toff_t position = 0;
  toff_t size = 0;
};

tsize_t SinkRead(thandle_t, tdata_t, tsize_t) { return 0; }
tsize_t SinkWrite(thandle_t handle, tdata_t, tsize_t size) {
  auto* sink = static_cast<DiscardSink*>(handle);
  sink->position += static_cast<toff_t>(size);
  if (sink->position > sink->size) sink->size = sink->position;
  return size;
}
toff_t SinkSeek(thandle_t handle, toff_t offset, int whence) {
  auto* sink = static_cast<DiscardSink*>(handle);
  if (whence == SEEK_SET) sink->position = offset;
  if (whence == SEEK_CUR) sink->position += offset;
  if (whence == SEEK_END) sink->position = sink->size + offset;
  return sink->position;
}
int SinkClose(thandle_t) { return 0; }
toff_t SinkSize(thandle_t handle) { return static_cast<DiscardSink*>(handle)->size; }
int SinkMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void SinkUnmap(thandle_t, tdata_t, toff_t) {}

// One 8-bit grey image of kStrips one-line strips of the line's bytes.
constexpr uint32_t kStrips = 7016;

TIFF* OpenSink(DiscardSink& sink) {
  sink = DiscardSink{};
  TIFF* tif = TIFFClientOpen("sink", "w", &sink, SinkRead, SinkWrite, SinkSeek, SinkClose, SinkSize,
                             SinkMap, SinkUnmap);
  if (tif == nullptr) return nullptr;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kLineBytes));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kStrips);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  return tif;
}

void BM_LibtiffPackBits(benchmark::State& state, LineKind kind) {
  std::vector<Line> lines = MakeLines(kind);
  DiscardSink sink;
  TIFF* tif = OpenSink(sink);
  if (tif == nullptr) {
    state.SkipWithError("TIFFClientOpen failed");
    return;
  }
  uint32_t strip = 0;
  size_t i = 0;
  for (auto _ : state) {
    if (strip == kStrips) {
      state.PauseTiming();
      TIFFClose(tif);
      tif = OpenSink(sink);
      strip = 0;
      state.ResumeTiming();
    }
    if (TIFFWriteEncodedStrip(tif, strip++, lines[i++ % kLineSet].data(),
                              static_cast<tmsize_t>(kLineBytes)) < 0) {
      state.SkipWithError("TIFFWriteEncodedStrip failed");
      break;
    }
  }
  TIFFClose(tif);
  Finish(state);
}

#endif

const ScanPath kPortable = ScanPath::kPortable;
const ScanPath kAvx2 = ScanPath::kAvx2;
const ScanPath kAvx512 = ScanPath::kAvx512;
const PackBitsMethod kRunFirst = PackBitsMethod::kRunFirst;
const PackBitsMethod kRunStarts = PackBitsMethod::kRunStarts;

BENCHMARK_CAPTURE(BM_Memcpy, blank, LineKind::kBlank);
BENCHMARK_CAPTURE(BM_TrimBlank, portable, kPortable);
BENCHMARK_CAPTURE(BM_TrimBlank, avx2, kAvx2);

BENCHMARK_CAPTURE(BM_Memcpy, halftone, LineKind::kHalftone);
BENCHMARK_CAPTURE(BM_Pack, five_level_portable, 1, kPortable);
BENCHMARK_CAPTURE(BM_Pack, five_level_avx2, 1, kAvx2);
BENCHMARK_CAPTURE(BM_Pack, five_level_avx512, 1, kAvx512);
BENCHMARK_CAPTURE(BM_Pack, six_level_portable, 2, kPortable);
BENCHMARK_CAPTURE(BM_Pack, six_level_avx2, 2, kAvx2);
BENCHMARK_CAPTURE(BM_Pack, six_level_avx512, 2, kAvx512);

BENCHMARK_CAPTURE(BM_PackBits, spans_portable, LineKind::kSpans, kPortable);
BENCHMARK_CAPTURE(BM_PackBits, spans_avx2, LineKind::kSpans, kAvx2);
BENCHMARK_CAPTURE(BM_PackBits, spans_avx2_run_maps, LineKind::kSpans, kAvx2, kRunFirst);
BENCHMARK_CAPTURE(BM_PackBits, spans_avx512_run_first, LineKind::kSpans, kAvx512, kRunFirst);
BENCHMARK_CAPTURE(BM_PackBits, spans_avx512_run_starts, LineKind::kSpans, kAvx512, kRunStarts);
BENCHMARK_CAPTURE(BM_PackBits, spans_avx512, LineKind::kSpans, kAvx512);
BENCHMARK_CAPTURE(BM_PackBits, halftone_portable, LineKind::kHalftone, kPortable);
BENCHMARK_CAPTURE(BM_PackBits, halftone_avx2, LineKind::kHalftone, kAvx2);
BENCHMARK_CAPTURE(BM_PackBits, halftone_avx2_run_maps, LineKind::kHalftone, kAvx2, kRunFirst);
BENCHMARK_CAPTURE(BM_PackBits, halftone_avx512_run_first, LineKind::kHalftone, kAvx512, kRunFirst);
BENCHMARK_CAPTURE(BM_PackBits, halftone_avx512_run_starts, LineKind::kHalftone, kAvx512,
                  kRunStarts);
BENCHMARK_CAPTURE(BM_PackBits, halftone_avx512, LineKind::kHalftone, kAvx512);
BENCHMARK_CAPTURE(BM_PackBits, flat_portable, LineKind::kFlat, kPortable);
BENCHMARK_CAPTURE(BM_PackBits, flat_avx2, LineKind::kFlat, kAvx2);
BENCHMARK_CAPTURE(BM_PackBits, flat_avx2_run_maps, LineKind::kFlat, kAvx2, kRunFirst);
BENCHMARK_CAPTURE(BM_PackBits, flat_avx512_run_first, LineKind::kFlat, kAvx512, kRunFirst);
BENCHMARK_CAPTURE(BM_PackBits, flat_avx512_run_starts, LineKind::kFlat, kAvx512, kRunStarts);
BENCHMARK_CAPTURE(BM_PackBits, flat_avx512, LineKind::kFlat, kAvx512);
BENCHMARK_CAPTURE(BM_PackBits, dot_codes_portable, LineKind::kDotCodes, kPortable);
BENCHMARK_CAPTURE(BM_PackBits, dot_codes_avx2, LineKind::kDotCodes, kAvx2);
BENCHMARK_CAPTURE(BM_PackBits, dot_codes_avx2_run_maps, LineKind::kDotCodes, kAvx2, kRunFirst);
BENCHMARK_CAPTURE(BM_PackBits, dot_codes_avx2_many_runs, LineKind::kDotCodes, kAvx2,
                  PackBitsMethod::kManyRuns);
BENCHMARK_CAPTURE(BM_PackBits, dot_codes_avx512_run_first, LineKind::kDotCodes, kAvx512, kRunFirst);
BENCHMARK_CAPTURE(BM_PackBits, dot_codes_avx512_run_starts, LineKind::kDotCodes, kAvx512,
                  kRunStarts);
BENCHMARK_CAPTURE(BM_PackBits, dot_codes_avx512, LineKind::kDotCodes, kAvx512);
BENCHMARK_CAPTURE(BM_Memcpy, spans, LineKind::kSpans);
BENCHMARK_CAPTURE(BM_Memcpy, flat, LineKind::kFlat);
BENCHMARK_CAPTURE(BM_Memcpy, dot_codes, LineKind::kDotCodes);
#ifdef INKBAND_HAVE_LIBTIFF
BENCHMARK_CAPTURE(BM_LibtiffPackBits, spans, LineKind::kSpans);
BENCHMARK_CAPTURE(BM_LibtiffPackBits, halftone, LineKind::kHalftone);
BENCHMARK_CAPTURE(BM_LibtiffPackBits, flat, LineKind::kFlat);
BENCHMARK_CAPTURE(BM_LibtiffPackBits, dot_codes, LineKind::kDotCodes);
#endif

}  // namespace
}  // namespace inkband::bench
