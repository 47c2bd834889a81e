#include "stream_inspector.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "encode/dot_unpack.h"
#include "encode/packbits_decode.h"
#include "error_diffusion.h"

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
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", value);
  return text;
}

// One decoded line of a plane: its line number on the page and pixel bytes.
struct DecodedLine {
  int64_t line;
  std::vector<uint8_t> pixels;
};

class Inspector {
 public:
  Inspector(const uint8_t* data, size_t size, const JobLayout& layout, bool decode)
      : data_(data), size_(size), layout_(layout), decode_(decode) {}

  StreamReport Run() {
    report_.bytes = size_;
    try {
      Parse();
    } catch (const Fault& fault) {
      report_.fault = StreamFault{fault.offset, fault.problem};
    }
    if (page_ != nullptr) ClosePage(report_.fault ? report_.fault->offset : size_);
    return std::move(report_);
  }

 private:
  [[noreturn]] void Fail(size_t offset, std::string problem) {
    throw Fault{offset, std::move(problem)};
  }

  void Parse() {
    size_t pos = 0;
    while (pos < size_) {
      const size_t start = pos;
      if (data_[pos] != 0x1b) {
        Fail(pos, "byte " + Hex(data_[pos]) + " where a command (ESC) should start");
      }
      if (size_ - pos < 5) Fail(pos, "truncated command header");
      if (data_[pos + 1] != '(')
        Fail(pos + 1, "ESC followed by " + Hex(data_[pos + 1]) + ", not (");
      const uint8_t letter = data_[pos + 2];
      const size_t length = data_[pos + 3] | data_[pos + 4] << 8;
      if (size_ - pos - 5 < length) {
        Fail(pos, std::string("ESC ( ") + static_cast<char>(letter) + " body of " +
                      std::to_string(length) + " bytes runs past the end of the stream");
      }
      const uint8_t* body = data_ + pos + 5;
      pos += 5 + length;
      Command(start, letter, body, length);
    }
    if (page_ != nullptr && planeInBand_ != 0) {
      Fail(size_, "stream ends inside a band (" + std::to_string(planeInBand_) + " of " +
                      std::to_string(page_->planes.size()) + " planes written)");
    }
  }

  void ExpectLength(size_t at, char letter, size_t length, size_t wanted) {
    if (length != wanted) {
      Fail(at, std::string("ESC ( ") + letter + " with a body of " + std::to_string(length) +
                   " bytes, not " + std::to_string(wanted));
    }
  }

  void Command(size_t at, uint8_t letter, const uint8_t* body, size_t length) {
    if (letter == 'I') {
      ExpectLength(at, 'I', length, 1);
      if (body[0] != 1) Fail(at + 5, "ESC ( I body " + Hex(body[0]) + ", not 0x01");
      if (page_ != nullptr) {
        if (planeInBand_ != 0) Fail(at, "page header inside a band");
        ClosePage(at);
      }
      OpenPage(at);
      expectBandHeight_ = true;
      return;
    }
    if (page_ == nullptr) {
      Fail(at, std::string("ESC ( ") + static_cast<char>(letter) + " before the first page header");
    }
    ++page_->commands;
    if (expectBandHeight_) {
      if (letter != 'J') Fail(at, "page header ESC ( I not followed by ESC ( J");
      ExpectLength(at, 'J', length, 1);
      if (body[0] != 8 && body[0] != 16) Fail(at + 5, "band height " + std::to_string(body[0]));
      page_->bandHeight = body[0];
      expectBandHeight_ = false;
      headerDone_ = false;
      return;
    }
    switch (letter) {
      case 'r':
        ExpectLength(at, 'r', length, 2);
        if (headerDone_ || page_->rCommand >= 0) Fail(at, "ESC ( r outside the page header");
        if (body[0] != 'b') Fail(at + 5, "ESC ( r body starts with " + Hex(body[0]) + ", not b");
        page_->rCommand = body[1];
        headerDone_ = true;
        return;
      case 'J':
        Fail(at, "ESC ( J outside the page header");
      case 'e': {
        headerDone_ = true;
        ExpectLength(at, 'e', length, 2);
        if (planeInBand_ != 0) Fail(at, "raster skip inside a band");
        const int count = body[0] << 8 | body[1];
        if (count < 1 || count > 32767)
          Fail(at + 5, "raster skip of " + std::to_string(count) + " bands");
        page_->bandsSkipped += count;
        nextLine_ += int64_t{count} * page_->bandHeight;
        return;
      }
      case 'L':
        headerDone_ = true;
        ColourList(at, body, length);
        return;
      case 'F':
        headerDone_ = true;
        BandData(at, body, length);
        return;
      default:
        Fail(at, "unknown command ESC ( " + (letter >= 0x21 && letter < 0x7f
                                                 ? std::string(1, static_cast<char>(letter))
                                                 : Hex(letter)));
    }
  }

  void OpenPage(size_t at) {
    report_.pages.emplace_back();
    page_ = &report_.pages.back();
    page_->number = static_cast<int>(report_.pages.size());
    page_->offset = at;
    page_->commands = 1;
    planeInBand_ = 0;
    nextLine_ = 0;
    lines_.clear();
  }

  void ColourList(size_t at, const uint8_t* body, size_t length) {
    if (!page_->inks.empty()) Fail(at, "second colour list on the page");
    if (page_->bandsWritten != 0) Fail(at, "colour list after the page's first band");
    const std::string letters(reinterpret_cast<const char*>(body), length);
    if (length == 0 || letters != std::string(InkLetters(static_cast<int>(length)), length)) {
      Fail(at + 5, "colour list '" + letters + "' is none of K, CMYK, CMYKcm, CMYKcmR");
    }
    if (static_cast<int>(length) != layout_.planeCount) {
      Fail(at, "colour list " + letters + " has " + std::to_string(length) +
                   " planes, the job options give " + std::to_string(layout_.planeCount) + " (" +
                   layout_.Inks() + ")");
    }
    page_->inks = letters;
    page_->planes.resize(length);
    for (size_t p = 0; p < length; ++p) {
      page_->planes[p].ink = letters[p];
      page_->planes[p].kind = layout_.planes[p].kind;
      page_->planes[p].levels = layout_.planes[p].levels;
    }
    lines_.assign(length, {});
  }

  void BandData(size_t at, const uint8_t* body, size_t length) {
    if (page_->inks.empty()) Fail(at, "band data before the page's colour list");
    const int plane = planeInBand_;
    PlaneStats& stats = page_->planes[plane];
    stats.bandBytes += 5 + length;
    const int height = page_->bandHeight;
    size_t pos = 0;
    if (length != 0) {
      for (int k = 0; k < height; ++k) {
        if (pos == length) {
          Fail(at + 5 + pos, "band body ends after " + std::to_string(k) + " of " +
                                 std::to_string(height) + " line ends");
        }
        const size_t lineAt = at + 5 + pos;
        const DecodeResult result =
            PackBitsDecodeLine(body + pos, length - pos, line_.data(), line_.size());
        if (result.status == DecodeStatus::kOverflow) {
          Fail(lineAt + result.consumed,
               "line decodes to more than " + std::to_string(kMaxLineBytes) + " bytes");
        }
        if (result.status == DecodeStatus::kMissingEnd) {
          Fail(at + 5 + length, "band body ends after " + std::to_string(k) + " of " +
                                    std::to_string(height) + " line ends");
        }
        if (result.status != DecodeStatus::kOk) {
          Fail(lineAt + result.consumed,
               std::string("malformed PackBits: ") + DecodeStatusText(result.status));
        }
        if (result.produced > 0) Line(lineAt, plane, nextLine_ + k, result.produced, stats);
        pos += result.consumed;
      }
      if (pos != length) {
        Fail(at + 5 + pos,
             "band body holds more than its " + std::to_string(height) + " line ends");
      }
    }
    if (++planeInBand_ == static_cast<int>(page_->planes.size())) {
      planeInBand_ = 0;
      ++page_->bandsWritten;
      nextLine_ += height;
      page_->lines = static_cast<int>(std::min<int64_t>(nextLine_, INT32_MAX));
    }
  }

  // Checks one decoded line (in line_) and keeps it when decoding.
  void Line(size_t at, int plane, int64_t lineNumber, size_t produced, PlaneStats& stats) {
    ++stats.encodedLines;
    const PlaneSpec& spec = layout_.planes[plane];
    const uint8_t* pixels = line_.data();
    size_t bytes = produced;
    if (spec.kind == 1 || spec.kind == 2) {
      const DecodeResult result =
          spec.kind == 1
              ? UnpackFiveLevel(line_.data(), produced, unpacked_.data(), unpacked_.size())
              : UnpackSixLevel(line_.data(), produced, unpacked_.data(), unpacked_.size());
      if (result.status != DecodeStatus::kOk) {
        Fail(at,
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
          Fail(at, "plane " + std::string(1, spec.ink) + ": pixel level " +
                       std::to_string(std::max(high, low)) + " at byte " + std::to_string(i) +
                       " of the line, above the plane's " + std::to_string(spec.levels) +
                       " levels");
        }
      }
    }
    // Trailing zero bytes (the padding of a last dot-code group) carry no pixels.
    while (bytes > 0 && pixels[bytes - 1] == 0) --bytes;
    stats.decodedBytes += bytes;
    page_->lineBytes = std::max(page_->lineBytes, static_cast<int>(bytes));
    if (decode_ && bytes > 0) {
      lines_[plane].push_back({lineNumber, std::vector<uint8_t>(pixels, pixels + bytes)});
    }
  }

  void ClosePage(size_t end) {
    page_->bytes = end - page_->offset;
    if (decode_ && !report_.fault) {
      const int planes = static_cast<int>(page_->planes.size());
      const int64_t total = int64_t{planes} * page_->lines * std::max(page_->lineBytes, 1);
      if (total > kMaxRasterBytes) {
        report_.fault = StreamFault{
            page_->offset, "page " + std::to_string(page_->number) + " is too large to decode"};
      } else {
        PlaneRasters rasters(planes, page_->lines, page_->lineBytes, layout_.bitsPerPixel);
        for (int p = 0; p < planes; ++p) {
          for (const DecodedLine& line : lines_[p]) {
            std::copy(line.pixels.begin(), line.pixels.end(),
                      rasters.Line(p, static_cast<int>(line.line)));
          }
        }
        page_->rasters = std::move(rasters);
      }
    }
    lines_.clear();
    page_ = nullptr;
  }

  const uint8_t* data_;
  size_t size_;
  const JobLayout& layout_;
  bool decode_;
  StreamReport report_;
  PageReport* page_ = nullptr;
  bool expectBandHeight_ = false;
  bool headerDone_ = false;
  int planeInBand_ = 0;
  int64_t nextLine_ = 0;
  std::vector<std::vector<DecodedLine>> lines_;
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
