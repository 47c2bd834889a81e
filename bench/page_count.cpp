// One whole A4 page at 600 dpi through the ten calls, once, for instruction
// counters (callgrind, qemu's instruction-count plugin) rather than clocks:
// the benchmark pages of bench_pages.h, the same bytes on every machine.
//
//   page_count photo|text none|count|sum
//
//   none   only makes the page (the count to subtract)
//   count  makes it and prints it, the sink adding up the bytes it is given
//   sum    the same, the sink also hashing every byte (FNV-1a), so that the
//          streams of two builds can be compared
//
// The library's instructions for the page are count's minus none's. The
// program says which path the library's byte scans take on this CPU.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_pages.h"
#include "encode/byte_scan.h"
#include "encode/scan_paths.h"
#include "inkband/output.h"

namespace inkband::bench {
namespace {

enum class Sink { kNone, kCount, kSum };

struct Sent {
  uint64_t bytes = 0;
  uint64_t hash = 0xcbf29ce484222325u;
};

void Take(const OutputList* list, Sink sink, Sent& sent) noexcept {
  if (list == nullptr) return;
  for (uint16_t i = 0; i < list->count; ++i) {
    const uint8_t* data = list->entries[i].bytes;
    const uint16_t length = list->entries[i].length;
    sent.bytes += length;
    if (sink != Sink::kSum) continue;
    for (uint16_t k = 0; k < length; ++k) sent.hash = (sent.hash ^ data[k]) * 0x100000001b3u;
  }
}

void PutField(OutputParams& params, size_t offset, int16_t value) noexcept {
  auto* record = reinterpret_cast<uint8_t*>(&params);
  record[offset] = static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xff);
  record[offset + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

bool Print(const Page& page, Sink sink, Sent& sent) {
  OutputParams settings;
  std::memset(&settings, 0, sizeof settings);
  PutField(settings, offsetof(OutputParams, mediaCode), page.layout.mediaCode);
  PutField(settings, offsetof(OutputParams, greyMode), page.layout.greyMode);
  PutField(settings, offsetof(OutputParams, bandResolution), 600);
  PutField(settings, offsetof(OutputParams, qualityCode), page.layout.qualityCode);
  OutputHandle handle = nullptr;
  if (OutputOpen(&handle) != OUTPUT_VERSION) return false;
  bool ok = OutputInitTwo(&handle, &settings, page.layout.modelCode) == OUTPUT_OK &&
            OutputInitPart(&handle, &settings) == OUTPUT_OK;
  LineInput line;
  std::memset(&line, 0, sizeof line);
  for (int y = 0; ok && y < page.lines; ++y) {
    line.lineNumber = y;
    for (int p = 0; p < page.layout.planeCount; ++p) {
      line.planes[p].data = page.Line(y, p);
      line.planes[p].width = static_cast<int16_t>(kPageWidth);
    }
    OutputList* list = nullptr;
    ok = OutputProduceTwo(&handle, &line, &list) == OUTPUT_OK;
    if (ok) Take(list, sink, sent);
    ok = ok && OutputComplete(&handle, 0) == OUTPUT_OK;
  }
  OutputList* list = nullptr;
  ok = ok && OutputFlush(&handle, &list) == OUTPUT_OK;
  if (ok) Take(list, sink, sent);
  ok = ok && OutputComplete(&handle, 0) == OUTPUT_OK;
  OutputClose(&handle);
  return ok;
}

int Run(const std::string& kind, const std::string& mode) {
  if ((kind != "photo" && kind != "text") || (mode != "none" && mode != "count" && mode != "sum")) {
    std::fprintf(stderr, "usage: page_count photo|text none|count|sum\n");
    return 2;
  }
  const Page page = kind == "photo" ? MakePhotoPage(kLayoutSixLevel, 0x5eed6) : MakeTextPage();
  std::printf("page %s, %zu input bytes, path %s\n", kind.c_str(), page.Bytes(),
              testing::ScanPathName(BestScanPath()));
  if (mode == "none") return 0;
  Sent sent;
  if (!Print(page, mode == "sum" ? Sink::kSum : Sink::kCount, sent)) {
    std::fprintf(stderr, "page_count: the job failed\n");
    return 1;
  }
  std::printf("printer bytes %llu", static_cast<unsigned long long>(sent.bytes));
  if (mode == "sum") std::printf(", FNV-1a %016llx", static_cast<unsigned long long>(sent.hash));
  std::printf("\n");
  return 0;
}

}  // namespace
}  // namespace inkband::bench

int main(int argc, char** argv) {
  if (argc != 3) return inkband::bench::Run("", "");
  return inkband::bench::Run(argv[1], argv[2]);
}
