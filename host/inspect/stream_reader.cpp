#include "inspect/stream_reader.h"

#include <cstring>

#include "base/hex_text.h"
#include "inspect/printable_text.h"

namespace inkband::host {
namespace {

constexpr uint8_t kEsc = 0x1b;
constexpr uint8_t kLineEnd = 0x80;
constexpr size_t kHeadSize = 5;
constexpr size_t kMaxBody = 0xffff;
constexpr int kMaxBandHeight = 16;

std::string Named(char letter) {
  const auto byte = static_cast<uint8_t>(letter);
  return "ESC ( " + EscapeBytes(&byte, 1);
}

// Reads commands one at a time and keeps only the framing state of the page
// and band it is in.
class Reader {
 public:
  Reader(StreamSource& source, StreamVisitor& visitor) : source_(source), visitor_(visitor) {}

  StreamEnd Read() {
    for (;;) {
      uint8_t head[kHeadSize];
      const size_t got = source_.Read(head, kHeadSize);
      taken_ += got;
      if (got == 0) break;
      if (got < kHeadSize) {
        Fail(at_, "command cut short by the end of the stream");
        break;
      }
      if (head[0] != kEsc || head[1] != '(') {
        Fail(at_, "expected ESC ( but found " + HexByte(head[0]) + " " + HexByte(head[1]));
        break;
      }
      CommandView c;
      c.offset = at_;
      c.letter = static_cast<char>(head[2]);
      c.bodyOffset = at_ + kHeadSize;
      c.bodyLength = static_cast<uint16_t>(head[3] | head[4] << 8);
      const size_t body = source_.Read(body_.data(), c.bodyLength);
      taken_ += body;
      if (body < c.bodyLength) {
        Fail(at_, Named(c.letter) + " body of " + std::to_string(c.bodyLength) +
                      " bytes runs past the end");
        break;
      }
      c.body = body_.data();
      at_ = c.bodyOffset + c.bodyLength;
      if (!Place(c)) break;
    }
    if (!fault_) NoOpenBand(at_);
    if (inPage_) EndPage();
    return StreamEnd{taken_, page_.number, std::move(fault_)};
  }

 private:
  bool Fail(size_t offset, std::string problem) {
    if (!fault_) fault_ = StreamFault{offset, std::move(problem)};
    return false;
  }

  // Runs a visitor call; a fault it throws ends the reading.
  template <typename Call>
  bool Visit(Call&& call) {
    if (fault_) return false;
    try {
      call();
      return true;
    } catch (StreamFault& fault) {
      return Fail(fault.offset, std::move(fault.problem));
    }
  }

  void EndPage() {
    inPage_ = false;
    const bool whole = !fault_;
    try {
      visitor_.PageEnd(page_, whole);
    } catch (StreamFault& fault) {
      Fail(fault.offset, std::move(fault.problem));
    }
  }

  bool FixedLength(const CommandView& c, uint16_t length) {
    if (c.bodyLength == length) return true;
    return Fail(c.offset, Named(c.letter) + " with body length " + std::to_string(c.bodyLength) +
                              ", expected " + std::to_string(length));
  }

  bool Place(const CommandView& c) {
    if (c.letter == 'I') {
      if (!FixedLength(c, 1)) return false;
      if (c.body[0] != 0x01) return Fail(c.bodyOffset, "ESC ( I body is not 01");
      if (!NoOpenBand(c.offset)) return false;
      if (inPage_) {
        EndPage();
        if (fault_) return false;
      }
      const int64_t number = page_.number + 1;
      page_ = PageFraming{};
      page_.number = number;
      page_.offset = c.offset;
      inPage_ = true;
      pendingSkip_ = 0;
      return Record(c);
    }
    if (!inPage_) return Fail(c.offset, Named(c.letter) + " before the first ESC ( I");
    switch (c.letter) {
      case 'J': {
        if (!FixedLength(c, 1) || !NoOpenBand(c.offset)) return false;
        const int height = c.body[0];
        if (height < 1 || height > kMaxBandHeight) {
          return Fail(c.bodyOffset, "band height " + std::to_string(height) + " out of 1 to 16");
        }
        page_.bandHeight = height;
        return Record(c);
      }
      case 'r':
        if (!FixedLength(c, 2) || !NoOpenBand(c.offset)) return false;
        if (c.body[0] != 'b') return Fail(c.bodyOffset, "ESC ( r body does not start with 62");
        page_.rCommand = c.body[1];
        return Record(c);
      case 'L':
        if (!LeadIn(c.offset)) return false;
        if (!page_.colours.empty()) return Fail(c.offset, "second colour list on the page");
        if (c.bodyLength == 0) return Fail(c.offset, "empty colour list");
        page_.colours.assign(reinterpret_cast<const char*>(c.body), c.bodyLength);
        return Record(c);
      case 'e': {
        if (!FixedLength(c, 2) || !LeadIn(c.offset)) return false;
        const int count = c.body[0] << 8 | c.body[1];  // big-endian
        if (count == 0) return Fail(c.bodyOffset, "raster skip of 0 bands");
        pendingSkip_ += count;
        page_.skippedBands += count;
        return Record(c);
      }
      case 'F':
        return PlaceBandData(c);
      default:
        return Fail(c.offset, "unknown command ESC ( " + HexByte(static_cast<uint8_t>(c.letter)));
    }
  }

  bool Record(const CommandView& c) {
    ++page_.commands;
    page_.end = c.bodyOffset + c.bodyLength;
    return Visit([&] { visitor_.Command(page_, c); });
  }

  void BandStart(size_t offset) {
    bandOpen_ = true;
    bandOffset_ = offset;
    bandPlanes_ = 0;
  }

  // A command that cannot belong to a band (or the end of the stream) while
  // a band still lacks planes.
  bool NoOpenBand(size_t offset) {
    if (!bandOpen_) return true;
    const bool atEnd = offset == at_;  // every command read lies before at_
    const std::string where = atEnd ? "stream ends inside band " : "band ";
    if (bandPlanes_ == 0) {
      return Fail(offset, atEnd ? "stream ends after a raster skip or colour list without band "
                                  "data after it"
                                : "raster skip or colour list without band data");
    }
    return Fail(offset, where + std::to_string(bandNumber_) + (atEnd ? ", which has " : " has ") +
                            std::to_string(bandPlanes_) + " of " +
                            std::to_string(page_.colours.size()) + " planes");
  }

  // A raster skip or the colour list: they lead into the next band.
  bool LeadIn(size_t offset) {
    if (bandOpen_ && bandPlanes_ > 0) return NoOpenBand(offset);
    if (!bandOpen_) BandStart(offset);
    return true;
  }

  bool PlaceBandData(const CommandView& c) {
    if (page_.bandHeight == 0) return Fail(c.offset, "ESC ( F before ESC ( J");
    if (page_.colours.empty()) return Fail(c.offset, "ESC ( F before the colour list");
    if (!bandOpen_) BandStart(c.offset);
    if (bandPlanes_ == 0) {
      bandNumber_ = page_.nextBand + pendingSkip_;
      bandSkip_ = pendingSkip_;
    }
    if (!SplitLines(c)) return false;
    const size_t plane = bandPlanes_++;
    if (bandPlanes_ == page_.colours.size()) {
      bandOpen_ = false;
      ++page_.bandsWritten;
      page_.nextBand = bandNumber_ + 1;
      pendingSkip_ = 0;
    }
    if (!Record(c)) return false;
    const BandPlaneView view{c, lines_, bandNumber_, bandSkip_, bandOffset_, plane};
    return Visit([&] { visitor_.BandPlane(page_, view); });
  }

  // One PackBits line per band position, each ended by 0x80.
  bool SplitLines(const CommandView& c) {
    lines_.clear();
    const auto height = static_cast<size_t>(page_.bandHeight);
    size_t at = 0;
    const size_t end = c.bodyLength;
    while (at < end) {
      if (lines_.size() == height) {
        return Fail(c.bodyOffset + at,
                    "band body holds more than " + std::to_string(height) + " lines");
      }
      EncodedLine line{c.bodyOffset + at, 0};
      for (;;) {
        if (at >= end) {
          return Fail(c.bodyOffset + at, "line not ended by 80 before the end of its band body");
        }
        const uint8_t count = c.body[at];
        if (count == kLineEnd) break;
        const size_t unit = count < kLineEnd ? 1u + count + 1u : 2u;
        if (end - at < unit) {
          return Fail(c.bodyOffset + at, "PackBits unit runs past the end of its band body");
        }
        at += unit;
      }
      line.length = c.bodyOffset + at - line.offset;
      lines_.push_back(line);
      ++at;  // the 0x80
    }
    if (!lines_.empty() && lines_.size() != height) {
      return Fail(c.bodyOffset + end, "band body holds " + std::to_string(lines_.size()) +
                                          " lines, expected " + std::to_string(height));
    }
    return true;
  }

  StreamSource& source_;
  StreamVisitor& visitor_;
  std::vector<uint8_t> body_ = std::vector<uint8_t>(kMaxBody);
  std::vector<EncodedLine> lines_;
  std::optional<StreamFault> fault_;
  size_t at_ = 0;     // one past the last whole command
  size_t taken_ = 0;  // bytes taken from the source
  PageFraming page_;
  bool inPage_ = false;
  bool bandOpen_ = false;
  size_t bandOffset_ = 0;
  size_t bandPlanes_ = 0;
  int64_t bandNumber_ = 0;
  int64_t bandSkip_ = 0;
  int64_t pendingSkip_ = 0;
};

// Keeps everything the reader hands over, for the whole-structure reading.
class Collector : public StreamVisitor {
 public:
  void Command(const PageFraming&, const CommandView& c) override {
    if (c.letter == 'I') {
      out.pages.emplace_back();
      out.pages.back().offset = c.offset;
    }
    out.pages.back().commands.push_back(c);
  }

  void BandPlane(const PageFraming&, const BandPlaneView& v) override {
    StreamPage& page = out.pages.back();
    if (v.plane == 0) {
      page.bands.emplace_back();
      page.bands.back().number = v.band;
      page.bands.back().skipBefore = v.skipBefore;
      page.bands.back().offset = v.bandOffset;
    }
    page.bands.back().planes.push_back(PlaneBandData{v.command.offset, v.lines});
  }

  void PageEnd(const PageFraming& framing, bool) override { Update(out.pages.back(), framing); }

  StreamContents out;

 private:
  static void Update(StreamPage& page, const PageFraming& framing) {
    page.end = framing.end;
    page.bandHeight = framing.bandHeight;
    page.rCommand = framing.rCommand;
    page.colours = framing.colours;
    page.skippedBands = framing.skippedBands;
  }
};

}  // namespace

size_t MemorySource::Read(uint8_t* out, size_t n) {
  const size_t take = n < size_ - at_ ? n : size_ - at_;
  if (take > 0) std::memcpy(out, data_ + at_, take);
  at_ += take;
  return take;
}

StreamEnd ReadCommandStream(StreamSource& source, StreamVisitor& visitor) {
  return Reader(source, visitor).Read();
}

StreamContents ReadCommandStream(const uint8_t* data, size_t size) {
  MemorySource source(data, size);
  Collector collector;
  StreamEnd end = ReadCommandStream(source, collector);
  collector.out.fault = std::move(end.fault);
  return std::move(collector.out);
}

}  // namespace inkband::host
