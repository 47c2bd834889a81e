#include "inspect/stream_inspector.h"

#include <algorithm>

#include "base/hex_text.h"
#include "base/host_error.h"
#include "config/job_format.h"
#include "encode/dot_unpack.h"
#include "encode/packbits_decode.h"
#include "inspect/inspection_report.h"
#include "inspect/printable_text.h"
#include "print/error_diffusion.h"

namespace inkband::host {

namespace {

// A decoded line may hold at most this many pixel bytes: far beyond any line
// the library accepts, small enough to keep hostile streams cheap.
constexpr size_t kMaxDecodedLineBytes = 32768;
// The in-memory inspection keeps a page's rasters up to this size.
constexpr int64_t kMaxRasterBytes = int64_t{1} << 30;

[[noreturn]] void Fail(size_t offset, std::string problem) {
  throw StreamFault{offset, std::move(problem)};
}

// Judges and decodes what the stream reader hands over, command by command,
// so the first fault found is the first in the stream.
class Inspector : public StreamVisitor {
 public:
  Inspector(const JobLayout& layout, InspectionListener& listener)
      : layout_(layout), listener_(listener) {}

  StreamSummary Run(StreamSource& source) {
    StreamEnd end = ReadCommandStream(source, *this);
    StreamSummary summary{end.bytes, end.pages, inked_, std::move(end.fault)};
    if (!summary.fault && end.pages == 0) {
      summary.fault = StreamFault{0,
                                  "empty stream: a job has at least one page, and every page "
                                  "starts with its header ESC ( I, ESC ( J"};
    }
    return summary;
  }

  void Command(const PageFraming& page, const CommandView& c) override {
    if (c.letter == 'I') StartPage(page);
    const int64_t index = page.commands - 1;
    if (index == 1 && c.letter != 'J') {
      Fail(c.offset, "page header ESC ( I not followed by ESC ( J");
    }
    switch (c.letter) {
      case 'J':
        if (index != 1) Fail(c.offset, "ESC ( J outside the page header");
        if (page.bandHeight != 8 && page.bandHeight != 16) {
          Fail(c.bodyOffset,
               "band height " + std::to_string(page.bandHeight) + " (the printer takes 8 or 16)");
        }
        break;
      case 'r':
        if (index != 2) Fail(c.offset, "ESC ( r outside the page header");
        break;
      case 'L':
        ColourList(page, c);
        break;
      default:
        break;
    }
    listener_.Command(c);
  }

  void BandPlane(const PageFraming& page, const BandPlaneView& v) override {
    PlaneStats& stats = report_.planes[v.plane];
    stats.bandBytes += 5;
    for (size_t k = 0; k < v.lines.size(); ++k) {
      const EncodedLine& line = v.lines[k];
      stats.bandBytes += line.length + 1;
      if (line.length == 0) continue;
      const int64_t number = v.band * page.bandHeight + static_cast<int64_t>(k);
      Line(v.command.body + (line.offset - v.command.bodyOffset), line.offset, line.length,
           static_cast<int>(v.plane), number, stats);
    }
    if (v.plane + 1 == report_.planes.size()) {
      report_.bandsWritten = page.bandsWritten;
      report_.lines = (v.band + 1) * page.bandHeight;
    }
  }

  void PageEnd(const PageFraming& page, bool whole) override {
    report_.bytes = page.end - page.offset;
    report_.commands = page.commands;
    report_.bandHeight = page.bandHeight;
    report_.rCommand = page.rCommand;
    report_.bandsSkipped = page.skippedBands;
    report_.lineBytes = static_cast<int>(lineBytes_);
    if (!report_.inks.empty()) inked_ = true;
    // A page header cut short by the end of the stream or by the next page.
    const bool headerCut = whole && page.commands < 2;
    listener_.Page(report_, whole && !headerCut);
    if (headerCut) Fail(page.end, "page header ESC ( I not followed by ESC ( J");
  }

 private:
  void StartPage(const PageFraming& page) {
    report_ = PageReport{};
    report_.number = page.number;
    report_.offset = page.offset;
    lineBytes_ = 0;
  }

  void ColourList(const PageFraming& page, const CommandView& c) {
    const std::string& letters = page.colours;
    const size_t n = letters.size();
    // A list is known when it is the one the library writes for its length
    // (a length without a list of its own is written as "K" alone).
    const bool known = letters == inkband::ColourList(static_cast<int>(n));
    if (!known) {
      Fail(c.bodyOffset,
           "colour list '" + EscapeBytes(letters) + "' is none of K, CMYK, CMYKcm, CMYKcmR");
    }
    if (static_cast<int>(n) != layout_.planeCount) {
      Fail(c.offset, "colour list " + letters + " has " + std::to_string(n) +
                         " planes, the job options give " + std::to_string(layout_.planeCount) +
                         " (" + layout_.Inks() + ")");
    }
    report_.inks = letters;
    report_.planes.resize(n);
    for (size_t p = 0; p < n; ++p) {
      report_.planes[p].ink = letters[p];
      report_.planes[p].kind = layout_.planes[p].kind;
      report_.planes[p].levels = layout_.planes[p].levels;
    }
  }

  // Decodes one encoded line, checks its codes or levels and hands it on.
  void Line(const uint8_t* data, size_t offset, size_t length, int plane, int64_t number,
            PlaneStats& stats) {
    ++stats.encodedLines;
    const DecodeResult packed = PackBitsDecode(data, length, line_.data(), line_.size());
    if (packed.status == DecodeStatus::kOverflow) {
      Fail(offset + packed.consumed,
           "line decodes to more than " + std::to_string(kMaxDecodedLineBytes) + " bytes");
    }
    if (packed.status != DecodeStatus::kOk) {
      Fail(offset + packed.consumed,
           std::string("malformed PackBits: ") + DecodeStatusText(packed.status));
    }
    const PlaneSpec& spec = layout_.planes[static_cast<size_t>(plane)];
    const uint8_t* pixels = line_.data();
    size_t bytes = packed.produced;
    if (spec.kind == 1 || spec.kind == 2) {
      const DecodeResult result =
          spec.kind == 1 ? UnpackFiveLevel(line_.data(), bytes, unpacked_.data(), unpacked_.size())
                         : UnpackSixLevel(line_.data(), bytes, unpacked_.data(), unpacked_.size());
      if (result.status != DecodeStatus::kOk) {
        Fail(offset, "plane " + std::string(1, spec.ink) + ": " +
                         (result.status == DecodeStatus::kInvalidCode
                              ? "dot code " + HexValue(line_[result.consumed]) + " at code byte " +
                                    std::to_string(result.consumed) + " is produced by no level"
                              : "line decodes to more than " +
                                    std::to_string(kMaxDecodedLineBytes) + " bytes"));
      }
      pixels = unpacked_.data();
      bytes = result.produced;
    } else if (layout_.bitsPerPixel == 4 && spec.levels < 16) {
      for (size_t i = 0; i < bytes; ++i) {
        const int high = pixels[i] >> 4, low = pixels[i] & 15;
        if (high >= spec.levels || low >= spec.levels) {
          Fail(offset, "plane " + std::string(1, spec.ink) + ": pixel level " +
                           std::to_string(std::max(high, low)) + " at byte " + std::to_string(i) +
                           " of the line, above the plane's " + std::to_string(spec.levels) +
                           " levels");
        }
      }
    }
    // Trailing zero bytes (the padding of a last dot-code group) carry no pixels.
    while (bytes > 0 && pixels[bytes - 1] == 0) --bytes;
    stats.decodedBytes += bytes;
    lineBytes_ = std::max(lineBytes_, bytes);
    if (bytes > 0) listener_.Line(plane, number, pixels, bytes);
  }

  const JobLayout& layout_;
  InspectionListener& listener_;
  PageReport report_;
  bool inked_ = false;
  size_t lineBytes_ = 0;
  std::vector<uint8_t> line_ = std::vector<uint8_t>(kMaxDecodedLineBytes);
  std::vector<uint8_t> unpacked_ = std::vector<uint8_t>(UnpackedLength(kMaxDecodedLineBytes));
};

// Keeps every page's report and, when decoding, its lines as rasters.
class ReportCollector : public InspectionListener {
 public:
  ReportCollector(int bitsPerPixel, bool decode) : bitsPerPixel_(bitsPerPixel), decode_(decode) {}

  void Line(int plane, int64_t line, const uint8_t* pixels, size_t bytes) override {
    if (decode_) lines_.push_back({plane, line, std::vector<uint8_t>(pixels, pixels + bytes)});
  }

  void Page(const PageReport& page, bool) override {
    pages.push_back(page);
    if (decode_) Assemble(pages.back());
    lines_.clear();
  }

  std::vector<PageReport> pages;

 private:
  struct KeptLine {
    int plane;
    int64_t line;
    std::vector<uint8_t> pixels;
  };

  void Assemble(PageReport& page) {
    const auto planes = static_cast<int64_t>(page.planes.size());
    const int64_t total = planes * page.lines * std::max(page.lineBytes, 1);
    if (page.lines > INT32_MAX || total > kMaxRasterBytes) {
      throw HostError("page " + std::to_string(page.number) +
                      " is too large to decode in memory (" + std::to_string(page.lines) +
                      " lines of " + std::to_string(page.lineBytes) + " bytes in " +
                      std::to_string(planes) + " planes)");
    }
    PlaneRasters rasters(static_cast<int>(planes), static_cast<int>(page.lines), page.lineBytes,
                         bitsPerPixel_);
    for (const KeptLine& line : lines_) {
      // A band that a fault cut short lies beyond the page's written lines.
      if (line.line >= page.lines) continue;
      std::copy(line.pixels.begin(), line.pixels.end(),
                rasters.Line(line.plane, static_cast<int>(line.line)));
    }
    page.rasters = std::move(rasters);
  }

  int bitsPerPixel_;
  bool decode_;
  std::vector<KeptLine> lines_;
};

}  // namespace

double PageReport::CompressionRatio() const {
  if (bytes == 0) return 0;
  return static_cast<double>(planes.size()) * static_cast<double>(lines) * lineBytes /
         static_cast<double>(bytes);
}

StreamSummary InspectStream(StreamSource& source, const JobLayout& layout,
                            InspectionListener& listener) {
  return Inspector(layout, listener).Run(source);
}

StreamReport InspectStream(const uint8_t* data, size_t size, const JobLayout& layout, bool decode) {
  MemorySource source(data, size);
  ReportCollector collector(layout.bitsPerPixel, decode);
  StreamSummary summary = InspectStream(source, layout, collector);
  StreamReport report;
  report.bytes = summary.bytes;
  report.inked = summary.inked;
  report.pages = std::move(collector.pages);
  report.fault = std::move(summary.fault);
  return report;
}

std::string FormatReport(const StreamReport& report, const JobLayout& layout) {
  std::string out;
  for (const PageReport& page : report.pages) out += FormatPageText(page);
  const StreamSummary summary{report.bytes, static_cast<int64_t>(report.pages.size()), report.inked,
                              report.fault};
  return out + FormatSummaryText(summary, layout);
}

std::string FormatReportJson(const StreamReport& report, const JobLayout& layout) {
  std::string out = JsonReportHead(layout);
  for (size_t i = 0; i < report.pages.size(); ++i) {
    out += (i == 0 ? "" : ", ") + FormatPageJson(report.pages[i]);
  }
  const StreamSummary summary{report.bytes, static_cast<int64_t>(report.pages.size()), report.inked,
                              report.fault};
  return out + JsonReportTail(summary);
}

}  // namespace inkband::host
