// The CUPS filter's raster reading and page set-up on arbitrary bytes: libcups
// reads the headers and rows, the filter checks each header, derives the
// job's settings, crops the rows and prints them.
//
// Input: a model selector byte (410 + byte % 4), then the raster.
//
// Checked: nothing is read outside a buffer (the sanitizers); the run ends
// with status 0 or 1, one ERROR line exactly when it fails, and one PAGE line
// for every page it ended; a run that succeeds has printed a page.
//
// libcups allocates a compressed page's line buffer from the header's bytes
// per line (up to 4 GB) before the filter sees the header, and refuses the
// header only afterwards. The buffer is fresh zero pages that are never
// touched, so the malloc limit is raised above that size; the RSS limit
// still catches memory really used.
//
// A first page that the filter would accept but that is larger than 2
// million pixels is skipped: printing it takes seconds and finds nothing a
// small page does not (sizes beyond the filter's limits are still tried).
// So is a compressed first page of more than 16 MB per line, whose buffer
// only costs the sanitizer time to poison.
#include <cups/raster.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "print/print_pipeline.h"
#include "print/raster_page_check.h"
#include "raster_filter.h"
#include "raster_source.h"

namespace {

using namespace inkband::cups_driver;
namespace host = inkband::host;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "cups raster filter: %s\n", what);
  std::abort();
}

class CountingSink final : public inkband::host::ByteSink {
 public:
  void Write(const uint8_t*, size_t size) override { bytes += size; }
  size_t bytes = 0;
};

class CountingMessages final : public FilterMessages {
 public:
  void Line(const std::string& line) override {
    if (line.rfind("ERROR: ", 0) == 0) ++errors;
    if (line.rfind("PAGE: ", 0) == 0) ++pages;
  }
  int errors = 0;
  int pages = 0;
};

// Whether the raster's first page header describes an accepted but large
// page, or a huge line buffer. The header follows the 4-byte sync word, in
// the byte order the sync word shows.
bool LargeFirstPage(const uint8_t* raster, size_t size) {
  if (size < 4 + sizeof(cups_page_header2_t)) return false;
  uint32_t sync;
  std::memcpy(&sync, raster, sizeof sync);
  const bool swapped =
      sync == CUPS_RASTER_REVSYNC || sync == CUPS_RASTER_REVSYNCv1 || sync == CUPS_RASTER_REVSYNCv2;
  auto field = [&](size_t offset) {
    uint32_t v;
    std::memcpy(&v, raster + 4 + offset, sizeof v);
    return swapped ? __builtin_bswap32(v) : v;
  };
  const uint64_t width = field(offsetof(cups_page_header2_t, cupsWidth));
  const uint64_t height = field(offsetof(cups_page_header2_t, cupsHeight));
  const bool compressed = sync != CUPS_RASTER_SYNC && sync != CUPS_RASTER_REVSYNC;
  if (compressed && field(offsetof(cups_page_header2_t, cupsBytesPerLine)) > (16u << 20)) {
    return true;
  }
  return width <= uint64_t{host::kMaxRasterWidthInches} * 600 &&
         height <= uint64_t{host::kMaxRasterHeightInches} * 600 && width * height > 2'000'000;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args(*argv, *argv + *argc);
  static char limit[] = "-malloc_limit_mb=6144";
  for (char* a : args) {
    if (std::string(a).rfind("-malloc_limit_mb=", 0) == 0) return 0;
  }
  args.insert(args.begin() + 1, limit);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto model = static_cast<int16_t>(410 + data[0] % 4);
  if (LargeFirstPage(data + 1, size - 1)) return 0;
  RasterSource source(data + 1, size - 1);
  CountingSink sink;
  CountingMessages messages;
  const FilterResult result = PrintRaster(source, model, sink, messages);
  if (result.status != 0 && result.status != 1) Fail("exit status other than 0 or 1");
  if (messages.errors != result.status) Fail("ERROR lines do not match the exit status");
  if (messages.pages != result.pages) Fail("PAGE lines do not match the pages ended");
  if (result.status == 0 && (result.pages == 0 || sink.bytes == 0)) {
    Fail("success without a printed page");
  }
  return 0;
}
