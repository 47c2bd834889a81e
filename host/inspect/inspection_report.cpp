#include "inspect/inspection_report.h"

#include <cstdio>

#include "base/hex_text.h"
#include "inspect/printable_text.h"

namespace inkband::host {

namespace {

const char* KindName(int16_t kind) {
  return kind == 1 ? "five-level dots" : kind == 2 ? "six-level dots" : "unpacked";
}

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Count(size_t count, const char* singular) {
  return Counted(static_cast<int64_t>(count), singular);
}

}  // namespace

std::string Counted(int64_t count, const char* singular, const char* plural) {
  if (count == 1) return "1 " + std::string(singular);
  return std::to_string(count) + " " + (plural ? std::string(plural) : singular + std::string("s"));
}

std::string FormatPageText(const PageReport& page) {
  std::string out =
      "page " + std::to_string(page.number) + " at byte " + std::to_string(page.offset) + ": " +
      Count(page.bytes, "byte") + ", " + Counted(page.commands, "command") + ", " +
      std::to_string(page.bandHeight) + "-line bands, ESC ( r " +
      (page.rCommand < 0 ? std::string("absent") : HexValue(static_cast<unsigned>(page.rCommand))) +
      "\n";
  out += "  bands: " + std::to_string(page.bandsWritten) + " written, " +
         std::to_string(page.bandsSkipped) + " skipped; " + Counted(page.lines, "line") +
         ", widest " + Counted(page.lineBytes, "pixel byte") + "\n";
  if (page.inks.empty()) return out + "  no ink on this page\n";
  out += "  colour list " + EscapeBytes(page.inks) + ", compression " +
         Format("%.2f", page.CompressionRatio()) + " : 1\n";
  for (const PlaneStats& plane : page.planes) {
    const auto ink = static_cast<uint8_t>(plane.ink);
    out += "    " + EscapeBytes(&ink, 1) + "  " + KindName(plane.kind) + ", " +
           std::to_string(plane.levels) + " levels: " + Count(plane.bandBytes, "byte") + ", " +
           Count(plane.encodedLines, "line") + "\n";
  }
  return out;
}

std::string FormatSummaryText(const StreamSummary& summary, const JobLayout& layout) {
  std::string verdict = "sound";
  if (summary.fault) {
    verdict = "FAULT";
  } else if (!summary.inked) {
    verdict = "sound, no ink on any page";
  }
  // After a fault the stream is not read further: its length is not known.
  const std::string bytes = summary.fault ? Count(summary.bytes, "byte") + " read up to the fault"
                                          : Count(summary.bytes, "byte");
  std::string out = "stream: " + bytes + ", " + Counted(summary.pages, "page") + ", job " +
                    layout.Inks() + " at " + Counted(layout.bitsPerPixel, "bit") +
                    " per pixel: " + verdict + "\n";
  if (summary.fault) {
    out += "fault at byte " + std::to_string(summary.fault->offset) + ": " +
           summary.fault->problem + "\n";
  }
  return out;
}

std::string JsonReportHead(const JobLayout& layout) {
  return "{\"job\": {\"inks\": " + JsonString(layout.Inks()) +
         ", \"bits_per_pixel\": " + std::to_string(layout.bitsPerPixel) + "}, \"pages\": [";
}

std::string FormatPageJson(const PageReport& page) {
  std::string out =
      "{\"number\": " + std::to_string(page.number) +
      ", \"offset\": " + std::to_string(page.offset) +
      ", \"bytes\": " + std::to_string(page.bytes) +
      ", \"commands\": " + std::to_string(page.commands) +
      ", \"band_height\": " + std::to_string(page.bandHeight) +
      ", \"r_command\": " + (page.rCommand < 0 ? "null" : std::to_string(page.rCommand)) +
      ", \"inks\": " + JsonString(EscapeBytes(page.inks)) +
      ", \"bands_written\": " + std::to_string(page.bandsWritten) +
      ", \"bands_skipped\": " + std::to_string(page.bandsSkipped) +
      ", \"lines\": " + std::to_string(page.lines) +
      ", \"line_bytes\": " + std::to_string(page.lineBytes) +
      ", \"compression_ratio\": " + Format("%.3f", page.CompressionRatio()) + ", \"planes\": [";
  for (size_t p = 0; p < page.planes.size(); ++p) {
    const PlaneStats& plane = page.planes[p];
    const auto ink = static_cast<uint8_t>(plane.ink);
    out += std::string(p == 0 ? "" : ", ") + "{\"ink\": " + JsonString(EscapeBytes(&ink, 1)) +
           ", \"kind\": " + std::to_string(plane.kind) +
           ", \"levels\": " + std::to_string(plane.levels) +
           ", \"band_bytes\": " + std::to_string(plane.bandBytes) +
           ", \"lines\": " + std::to_string(plane.encodedLines) +
           ", \"decoded_bytes\": " + std::to_string(plane.decodedBytes) + "}";
  }
  return out + "]}";
}

std::string JsonReportTail(const StreamSummary& summary) {
  std::string out = "], \"bytes\": " + std::to_string(summary.bytes) +
                    ", \"page_count\": " + std::to_string(summary.pages) +
                    ", \"inked\": " + (summary.inked ? "true" : "false") +
                    ", \"sound\": " + (summary.fault ? "false" : "true") + ", \"fault\": ";
  if (summary.fault) {
    out += "{\"offset\": " + std::to_string(summary.fault->offset) +
           ", \"problem\": " + JsonString(summary.fault->problem) + "}";
  } else {
    out += "null";
  }
  return out + "}\n";
}

}  // namespace inkband::host
