#include "inspect/stream_inspector.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "config/job_format.h"
#include "encode/dot_unpack.h"
#include "encode/packbits_decode.h"
#include "print/error_diffusion.h"

namespace inkband::host {

namespace {

// A decoded line may hold at most this many pixel bytes: far beyond any line
// the library accepts, small enough to keep hostile streams cheap.
constexpr size_t kMaxLineBytes = 32768;
// Decoding a page into rasters stops at this size (all planes together).
constexpr int64_t kMaxRasterBytes = int64_t{1} << 30;

struct Fault {
  size_t offset;
  std::string problem;
};

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02x", value);
  return text;
}

// One decoded line of a plane: its line number on the page and pixel bytes.
struct DecodedLine {
  int64_t line;
  std::vector<uint8_t> pixels;
};

// Judges and decodes what the stream reader found. Every check runs in
// stream order, so the first fault found is the first in the stream; a fault
// of the reader's own lies after everything it handed over.
class Inspector {
 public:
  Inspector(const uint8_t* data, size_t size, const JobLayout& layout, bool decode)
      : data_(data), size_(size), layout_(layout), decode_(decode) {}

  StreamReport Run() {
    StreamReport report;
    report.bytes = size_;
    const StreamContents contents = ReadCommandStream(data_, size_);
    for (const StreamPage& page : contents.pages) {
      report.pages.emplace_back();
      PageReport& out = report.pages.back();
      out.number = static_cast<int>(report.pages.size());
      try {
        Page(page, out);
      } catch (const Fault& fault) {
        report.fault = StreamFault{fault.offset, fault.problem};
        return report;
      }
    }
    report.fault = contents.fault;
    return report;
  }

 private:
  [[noreturn]] static void Fail(size_t offset, std::string problem) {
    throw Fault{offset, std::move(problem)};
  }

  // The page header: ESC ( I, ESC ( J with a height the printer takes, then
  // at most one ESC ( r right after it.
  void Header(const StreamPage& page) {
    const std::vector<StreamCommand>& commands = page.commands;
    if (commands.size() < 2) return;  // a page cut short; the reader tells why
    if (commands[1].letter != 'J') {
      Fail(commands[1].offset, "page header ESC ( I not followed by ESC ( J");
    }
    if (page.bandHeight != 8 && page.bandHeight != 16) {
      Fail(commands[1].bodyOffset,
           "band height " + std::to_string(page.bandHeight) + " (the printer takes 8 or 16)");
    }
    for (size_t i = 2; i < commands.size(); ++i) {
      if (commands[i].letter == 'J') Fail(commands[i].offset, "ESC ( J outside the page header");
      if (commands[i].letter == 'r' && i != 2) {
        Fail(commands[i].offset, "ESC ( r outside the page header");
      }
    }
  }

  void ColourList(const StreamPage& page, PageReport& out) {
    size_t at = page.offset;
    for (const StreamCommand& c : page.commands) {
      if (c.letter == 'L') at = c.offset;
    }
    const std::string& letters = page.colours;
    const size_t n = letters.size();
    // A list is known when it is the one the library writes for its length
    // (a length without a list of its own is written as "K" alone).
    const bool known = letters == inkband::ColourList(static_cast<int>(n));
    if (!known) {
      Fail(at + 5, "colour list '" + letters + "' is none of K, CMYK, CMYKcm, CMYKcmR");
    }
    if (static_cast<int>(n) != layout_.planeCount) {
      Fail(at, "colour list " + letters + " has " + std::to_string(n) +
                   " planes, the job options give " + std::to_string(layout_.planeCount) + " (" +
                   layout_.Inks() + ")");
    }
    out.inks = letters;
    out.planes.resize(n);
    for (size_t p = 0; p < n; ++p) {
      out.planes[p].ink = letters[p];
      out.planes[p].kind = layout_.planes[p].kind;
      out.planes[p].levels = layout_.planes[p].levels;
    }
  }

  void Page(const StreamPage& page, PageReport& out) {
    out.offset = page.offset;
    out.bytes = page.end - page.offset;
    out.bandHeight = page.bandHeight;
    out.rCommand = page.rCommand;
    out.commands = static_cast<int>(page.commands.size());
    out.bandsSkipped = page.skippedBands;
    lineBytes_ = 0;
    Header(page);
    if (!page.colours.empty()) ColourList(page, out);
    std::vector<std::vector<DecodedLine>> lines(out.planes.size());
    int64_t pageLines = 0;
    for (const StreamBand& band : page.bands) {
      if (band.planes.size() != out.planes.size()) break;  // cut short: the reader's fault
      ++out.bandsWritten;
      for (size_t p = 0; p < band.planes.size(); ++p) {
        const PlaneBandData& data = band.planes[p];
        PlaneStats& stats = out.planes[p];
        stats.bandBytes += 5;
        for (size_t k = 0; k < data.lines.size(); ++k) {
          const EncodedLine& line = data.lines[k];
          stats.bandBytes += line.length + 1;
          if (line.length == 0) continue;
          const int64_t number = band.number * page.bandHeight + static_cast<int64_t>(k);
          Line(line, static_cast<int>(p), number, stats, lines[p]);
        }
      }
      pageLines = (band.number + 1) * page.bandHeight;
    }
    out.lines = static_cast<int>(std::min<int64_t>(pageLines, INT32_MAX));
    out.lineBytes = static_cast<int>(lineBytes_);
    if (decode_) Assemble(page, pageLines, lines, out);
  }

  // Decodes one encoded line, checks its codes or levels, keeps it when decoding.
  void Line(const EncodedLine& line, int plane, int64_t number, PlaneStats& stats,
            std::vector<DecodedLine>& kept) {
    ++stats.encodedLines;
    const DecodeResult packed =
        PackBitsDecode(data_ + line.offset, line.length, line_.data(), line_.size());
    if (packed.status == DecodeStatus::kOverflow) {
      Fail(line.offset + packed.consumed,
           "line decodes to more than " + std::to_string(kMaxLineBytes) + " bytes");
    }
    if (packed.status != DecodeStatus::kOk) {
      Fail(line.offset + packed.consumed,
           std::string("malformed PackBits: ") + DecodeStatusText(packed.status));
    }
    const PlaneSpec& spec = layout_.planes[plane];
    const uint8_t* pixels = line_.data();
    size_t bytes = packed.produced;
    if (spec.kind == 1 || spec.kind == 2) {
      const DecodeResult result =
          spec.kind == 1 ? UnpackFiveLevel(line_.data(), bytes, unpacked_.data(), unpacked_.size())
                         : UnpackSixLevel(line_.data(), bytes, unpacked_.data(), unpacked_.size());
      if (result.status != DecodeStatus::kOk) {
        Fail(line.offset,
             "plane " + std::string(1, spec.ink) + ": " +
                 (result.status == DecodeStatus::kInvalidCode
                      ? "dot code " + Hex(line_[result.consumed]) + " at code byte " +
                            std::to_string(result.consumed) + " is produced by no level"
                      : "line decodes to more than " + std::to_string(kMaxLineBytes) + " bytes"));
      }
      pixels = unpacked_.data();
      bytes = result.produced;
    } else if (layout_.bitsPerPixel == 4 && spec.levels < 16) {
      for (size_t i = 0; i < bytes; ++i) {
        const int high = pixels[i] >> 4, low = pixels[i] & 15;
        if (high >= spec.levels || low >= spec.levels) {
          Fail(line.offset, "plane " + std::string(1, spec.ink) + ": pixel level " +
                                std::to_string(std::max(high, low)) + " at byte " +
                                std::to_string(i) + " of the line, above the plane's " +
                                std::to_string(spec.levels) + " levels");
        }
      }
    }
    // Trailing zero bytes (the padding of a last dot-code group) carry no pixels.
    while (bytes > 0 && pixels[bytes - 1] == 0) --bytes;
    stats.decodedBytes += bytes;
    lineBytes_ = std::max(lineBytes_, bytes);
    if (decode_ && bytes > 0)
      kept.push_back({number, std::vector<uint8_t>(pixels, pixels + bytes)});
  }

  void Assemble(const StreamPage& page, int64_t pageLines,
                const std::vector<std::vector<DecodedLine>>& lines, PageReport& out) {
    const int planes = static_cast<int>(out.planes.size());
    const int64_t total = int64_t{planes} * pageLines * std::max<int64_t>(out.lineBytes, 1);
    if (pageLines > INT32_MAX || total > kMaxRasterBytes) {
      Fail(page.offset, "page " + std::to_string(out.number) + " is too large to decode");
    }
    PlaneRasters rasters(planes, static_cast<int>(pageLines), out.lineBytes, layout_.bitsPerPixel);
    for (int p = 0; p < planes; ++p) {
      for (const DecodedLine& line : lines[p]) {
        std::copy(line.pixels.begin(), line.pixels.end(),
                  rasters.Line(p, static_cast<int>(line.line)));
      }
    }
    out.rasters = std::move(rasters);
  }

  const uint8_t* data_;
  size_t size_;
  const JobLayout& layout_;
  bool decode_;
  size_t lineBytes_ = 0;
  std::vector<uint8_t> line_ = std::vector<uint8_t>(kMaxLineBytes);
  std::vector<uint8_t> unpacked_ = std::vector<uint8_t>(UnpackedLength(kMaxLineBytes));
};

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

const char* KindName(int16_t kind) {
  return kind == 1 ? "five-level dots" : kind == 2 ? "six-level dots" : "unpacked";
}

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

double PageReport::CompressionRatio() const {
  if (bytes == 0) return 0;
  return static_cast<double>(planes.size()) * lines * lineBytes / static_cast<double>(bytes);
}

StreamReport InspectStream(const uint8_t* data, size_t size, const JobLayout& layout, bool decode) {
  return Inspector(data, size, layout, decode).Run();
}

std::string FormatReport(const StreamReport& report, const JobLayout& layout) {
  std::string out =
      "stream: " + std::to_string(report.bytes) + " bytes, " + std::to_string(report.pages.size()) +
      " page" + (report.pages.size() == 1 ? "" : "s") + ", job " + layout.Inks() + " at " +
      std::to_string(layout.bitsPerPixel) + " bit" + (layout.bitsPerPixel == 1 ? "" : "s") +
      " per pixel" + (report.fault ? ", FAULT" : ", sound") + "\n";
  for (const PageReport& page : report.pages) {
    out += "page " + std::to_string(page.number) + " at byte " + std::to_string(page.offset) +
           ": " + std::to_string(page.bytes) + " bytes, " + std::to_string(page.commands) +
           " commands, " + std::to_string(page.bandHeight) + "-line bands, ESC ( r " +
           (page.rCommand < 0 ? std::string("absent") : Hex(static_cast<unsigned>(page.rCommand))) +
           "\n";
    out += "  bands: " + std::to_string(page.bandsWritten) + " written, " +
           std::to_string(page.bandsSkipped) + " skipped; " + std::to_string(page.lines) +
           " lines, widest " + std::to_string(page.lineBytes) + " pixel bytes\n";
    if (page.inks.empty()) {
      out += "  no ink on this page\n";
      continue;
    }
    out += "  colour list " + page.inks + ", compression " +
           Format("%.2f", page.CompressionRatio()) + " : 1\n";
    for (const PlaneStats& plane : page.planes) {
      out += std::string("    ") + plane.ink + "  " + KindName(plane.kind) + ", " +
             std::to_string(plane.levels) + " levels: " + std::to_string(plane.bandBytes) +
             " bytes, " + std::to_string(plane.encodedLines) + " lines\n";
    }
  }
  if (report.fault) {
    out += "fault at byte " + std::to_string(report.fault->offset) + ": " + report.fault->problem +
           "\n";
  }
  return out;
}

std::string FormatReportJson(const StreamReport& report, const JobLayout& layout) {
  std::string out = "{\"bytes\": " + std::to_string(report.bytes) +
                    ", \"job\": {\"inks\": " + JsonString(layout.Inks()) +
                    ", \"bits_per_pixel\": " + std::to_string(layout.bitsPerPixel) +
                    "}, \"pages\": [";
  for (size_t i = 0; i < report.pages.size(); ++i) {
    const PageReport& page = report.pages[i];
    out += std::string(i == 0 ? "" : ", ") + "{\"number\": " + std::to_string(page.number) +
           ", \"offset\": " + std::to_string(page.offset) +
           ", \"bytes\": " + std::to_string(page.bytes) +
           ", \"commands\": " + std::to_string(page.commands) +
           ", \"band_height\": " + std::to_string(page.bandHeight) +
           ", \"r_command\": " + (page.rCommand < 0 ? "null" : std::to_string(page.rCommand)) +
           ", \"inks\": " + JsonString(page.inks) +
           ", \"bands_written\": " + std::to_string(page.bandsWritten) +
           ", \"bands_skipped\": " + std::to_string(page.bandsSkipped) +
           ", \"lines\": " + std::to_string(page.lines) +
           ", \"line_bytes\": " + std::to_string(page.lineBytes) +
           ", \"compression_ratio\": " + Format("%.3f", page.CompressionRatio()) +
           ", \"planes\": [";
    for (size_t p = 0; p < page.planes.size(); ++p) {
      const PlaneStats& plane = page.planes[p];
      out += std::string(p == 0 ? "" : ", ") +
             "{\"ink\": " + JsonString(std::string(1, plane.ink)) +
             ", \"kind\": " + std::to_string(plane.kind) +
             ", \"levels\": " + std::to_string(plane.levels) +
             ", \"band_bytes\": " + std::to_string(plane.bandBytes) +
             ", \"lines\": " + std::to_string(plane.encodedLines) +
             ", \"decoded_bytes\": " + std::to_string(plane.decodedBytes) + "}";
    }
    out += "]}";
  }
  out += "], \"fault\": ";
  if (report.fault) {
    out += "{\"offset\": " + std::to_string(report.fault->offset) +
           ", \"problem\": " + JsonString(report.fault->problem) + "}";
  } else {
    out += "null";
  }
  return out + "}\n";
}

}  // namespace inkband::host
