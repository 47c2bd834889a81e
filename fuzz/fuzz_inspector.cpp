// The stream reader and the stream inspector on arbitrary bytes.
//
// Input: a job selector byte (which planes and packing the inspector is told
// the stream has), a flags byte (bit 0: decode every band to rasters and draw
// small pages' previews, bit 1: also format the report as text and JSON; bits
// 2-4: the preview's shrink factor less one), then the stream.
//
// Checked: nothing is read outside the stream (the sanitizers); every offset
// and length that the reader reports lies inside the stream; the inspector,
// which checks meaning on top of the reader's framing, never accepts a
// stream that the reader refuses, and agrees with it on the pages; decoded
// rasters have the size their page report gives, and their previews the size
// the shrink factor gives; the report's text and JSON are printable ASCII,
// whatever bytes the stream holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/host_error.h"
#include "inspect/ink_preview.h"
#include "inspect/stream_inspector.h"
#include "inspect/stream_reader.h"
#include "print/job_settings.h"

namespace {

using namespace inkband::host;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "stream inspector: %s\n", what);
  std::abort();
}

struct JobChoice {
  int16_t model, media, quality, grey, mode, fourPlanes;
};

constexpr JobChoice kJobs[] = {
    {410, 7, 15, 1, 0, 0},   // one 1-bit plane
    {410, 7, 15, 0, 0, 0},   // four 1-bit planes
    {412, 29, 0, 0, 0, 0},   // six-level and 16-level planes
    {410, 29, 15, 0, 1, 0},  // five-level planes, 8-line bands
    {411, 28, 0, 0, 0, 0},   // seven planes
    {410, 0, 0, 0, 0, 1},    // four six-level planes
};

void CheckPrintable(const std::string& text) {
  for (const char c : text) {
    if ((c < 0x20 || c > 0x7e) && c != '\n') Fail("a report byte that is not printable ASCII");
  }
}

void CheckReader(const StreamContents& contents, size_t size) {
  if (contents.fault && contents.fault->offset > size) Fail("reader fault beyond the stream");
  for (const StreamPage& page : contents.pages) {
    if (page.offset >= size || page.end > size || page.end < page.offset)
      Fail("page outside the stream");
    for (const StreamCommand& command : page.commands) {
      if (command.bodyOffset + command.bodyLength > size ||
          command.bodyOffset != command.offset + 5)
        Fail("command outside the stream");
    }
    for (const StreamBand& band : page.bands) {
      if (band.skipBefore < 0 || band.number < band.skipBefore) Fail("band numbering");
      for (const PlaneBandData& plane : band.planes) {
        for (const EncodedLine& line : plane.lines) {
          if (line.offset > size || line.length > size - line.offset)
            Fail("line outside the stream");
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const JobChoice& choice = kJobs[data[0] % (sizeof(kJobs) / sizeof(kJobs[0]))];
  const bool decode = (data[1] & 1) != 0;
  const bool format = (data[1] & 2) != 0;
  const int shrink = 1 + ((data[1] >> 2) & 7);
  // The stream in a block of its own size, so that a read past it is caught.
  const std::vector<uint8_t> stream(data + 2, data + size);
  const uint8_t* bytes = stream.empty() ? nullptr : stream.data();

  JobSettings settings;
  settings.modelCode = choice.model;
  settings.SetField(kFieldMediaCode, choice.media);
  settings.SetField(kFieldQualityCode, choice.quality);
  settings.SetField(kFieldGreyMode, choice.grey);
  settings.SetField(kFieldSequenceMode, choice.mode);
  settings.SetField(kFieldBandResolution, 600);
  settings.SetField(kFieldFourPlaneOverride, choice.fourPlanes);
  const JobLayout layout = DescribeJob(settings);

  const StreamContents contents = ReadCommandStream(bytes, stream.size());
  CheckReader(contents, stream.size());

  StreamReport report;
  try {
    report = InspectStream(bytes, stream.size(), layout, decode);
  } catch (const HostError&) {
    return 0;  // a page too large to decode in memory
  }
  if (report.bytes > stream.size()) Fail("report size beyond the stream's");
  if (!report.fault && report.bytes != stream.size()) Fail("a sound stream not read whole");
  if (report.fault && report.fault->offset > stream.size()) Fail("fault beyond the stream");
  if (!report.fault) {
    if (contents.fault) Fail("the inspector accepted a stream that the reader refuses");
    if (report.pages.size() != contents.pages.size())
      Fail("inspector and reader count pages apart");
  }
  for (const PageReport& page : report.pages) {
    if (page.offset > stream.size() || page.bytes > stream.size() - page.offset)
      Fail("page report outside the stream");
    if (!decode || report.fault) continue;
    const PlaneRasters& r = page.rasters;
    if (r.bytes.size() != static_cast<size_t>(r.planeCount) * static_cast<size_t>(r.lines) *
                              static_cast<size_t>(r.lineBytes))
      Fail("raster size differs from its dimensions");
    if (r.bytes.size() > (1u << 20)) continue;
    const RasterImage preview = RenderInks(r, layout, shrink);
    const int width = std::max(r.Pixels(), 1), height = std::max(r.lines, 1);
    if (preview.width != (width + shrink - 1) / shrink ||
        preview.height != (height + shrink - 1) / shrink)
      Fail("preview size differs from the shrunk page's");
  }
  if (format && report.pages.size() < 64) {
    const std::string text = FormatReport(report, layout);
    const std::string json = FormatReportJson(report, layout);
    if (text.empty() || json.empty() || json.front() != '{') Fail("empty or malformed report text");
    CheckPrintable(text);
    CheckPrintable(json);
  }
  return 0;
}
