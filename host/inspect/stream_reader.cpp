#include "inspect/stream_reader.h"

#include <cstdio>

namespace inkband::host {
namespace {

constexpr uint8_t kEsc = 0x1b;
constexpr uint8_t kLineEnd = 0x80;
constexpr size_t kHeadSize = 5;
constexpr int kMaxBandHeight = 16;

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof(text), "%02X", value);
  return text;
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  StreamContents Read() {
    size_t at = 0;
    while (at < size_ && !out_.fault) {
      StreamCommand command;
      if (!ReadCommand(at, &command)) break;
      at = command.bodyOffset + command.bodyLength;
      if (!Place(command)) break;
    }
    if (!out_.fault) NoOpenBand(size_);
    return std::move(out_);
  }

 private:
  bool Fail(size_t offset, std::string problem) {
    if (!out_.fault) out_.fault = StreamFault{offset, std::move(problem)};
    return false;
  }

  bool ReadCommand(size_t at, StreamCommand* command) {
    if (size_ - at < kHeadSize) return Fail(at, "command cut short by the end of the stream");
    if (data_[at] != kEsc || data_[at + 1] != '(') {
      return Fail(at, "expected ESC ( but found " + Hex(data_[at]) + " " + Hex(data_[at + 1]));
    }
    command->offset = at;
    command->letter = static_cast<char>(data_[at + 2]);
    command->bodyOffset = at + kHeadSize;
    command->bodyLength = static_cast<uint16_t>(data_[at + 3] | data_[at + 4] << 8);
    if (size_ - command->bodyOffset < command->bodyLength) {
      return Fail(at, std::string("ESC ( ") + command->letter + " body of " +
                          std::to_string(command->bodyLength) + " bytes runs past the end");
    }
    return true;
  }

  bool FixedLength(const StreamCommand& c, uint16_t length) {
    if (c.bodyLength == length) return true;
    return Fail(c.offset, std::string("ESC ( ") + c.letter + " with body length " +
                              std::to_string(c.bodyLength) + ", expected " +
                              std::to_string(length));
  }

  const uint8_t* Body(const StreamCommand& c) const { return data_ + c.bodyOffset; }

  bool Place(const StreamCommand& c) {
    if (c.letter == 'I') {
      if (!FixedLength(c, 1)) return false;
      if (Body(c)[0] != 0x01) return Fail(c.bodyOffset, "ESC ( I body is not 01");
      if (!NoOpenBand(c.offset)) return false;
      out_.pages.emplace_back();
      page_ = &out_.pages.back();
      page_->offset = c.offset;
      Record(c);
      pendingSkip_ = 0;
      nextBand_ = 0;
      return true;
    }
    if (page_ == nullptr) {
      return Fail(c.offset, std::string("ESC ( ") + c.letter + " before the first ESC ( I");
    }
    Record(c);
    switch (c.letter) {
      case 'J': {
        if (!FixedLength(c, 1) || !NoOpenBand(c.offset)) return false;
        const int height = Body(c)[0];
        if (height < 1 || height > kMaxBandHeight) {
          return Fail(c.bodyOffset, "band height " + std::to_string(height) + " out of 1 to 16");
        }
        page_->bandHeight = height;
        return true;
      }
      case 'r':
        if (!FixedLength(c, 2) || !NoOpenBand(c.offset)) return false;
        if (Body(c)[0] != 'b') return Fail(c.bodyOffset, "ESC ( r body does not start with 62");
        page_->rCommand = Body(c)[1];
        return true;
      case 'L':
        if (!LeadIn(c.offset)) return false;
        if (!page_->colours.empty()) return Fail(c.offset, "second colour list on the page");
        if (c.bodyLength == 0) return Fail(c.offset, "empty colour list");
        page_->colours.assign(reinterpret_cast<const char*>(Body(c)), c.bodyLength);
        return true;
      case 'e': {
        if (!FixedLength(c, 2) || !LeadIn(c.offset)) return false;
        const int count = Body(c)[0] << 8 | Body(c)[1];  // big-endian
        if (count == 0) return Fail(c.bodyOffset, "raster skip of 0 bands");
        pendingSkip_ += count;
        page_->skippedBands += count;
        return true;
      }
      case 'F':
        return PlaceBandData(c);
      default:
        return Fail(c.offset, "unknown command ESC ( " + Hex(static_cast<uint8_t>(c.letter)));
    }
  }

  void Record(const StreamCommand& c) {
    page_->commands.push_back(c);
    page_->end = c.bodyOffset + c.bodyLength;
  }

  StreamBand& OpenBand() { return page_->bands.back(); }

  void BandStart(size_t offset) {
    page_->bands.emplace_back();
    OpenBand().offset = offset;
    bandOpen_ = true;
  }

  // A command that cannot belong to a band (or the end of the stream) while
  // a band still lacks planes.
  bool NoOpenBand(size_t offset) {
    if (!bandOpen_) return true;
    const StreamBand& band = OpenBand();
    if (band.planes.empty()) return Fail(offset, "raster skip or colour list without band data");
    return Fail(offset, "band " + std::to_string(band.number) + " has " +
                            std::to_string(band.planes.size()) + " of " +
                            std::to_string(page_->colours.size()) + " planes");
  }

  // A raster skip or the colour list: they lead into the next band.
  bool LeadIn(size_t offset) {
    if (bandOpen_ && !OpenBand().planes.empty()) return NoOpenBand(offset);
    if (!bandOpen_) BandStart(offset);
    return true;
  }

  bool PlaceBandData(const StreamCommand& c) {
    if (page_->bandHeight == 0) return Fail(c.offset, "ESC ( F before ESC ( J");
    if (page_->colours.empty()) return Fail(c.offset, "ESC ( F before the colour list");
    if (!bandOpen_) BandStart(c.offset);
    StreamBand& band = OpenBand();
    if (band.planes.empty()) {
      band.number = nextBand_ + pendingSkip_;
      band.skipBefore = pendingSkip_;
      nextBand_ = band.number + 1;
      pendingSkip_ = 0;
    }
    PlaneBandData plane;
    plane.offset = c.offset;
    if (!SplitLines(c, &plane.lines)) return false;
    band.planes.push_back(std::move(plane));
    if (band.planes.size() == page_->colours.size()) bandOpen_ = false;
    return true;
  }

  // One PackBits line per band position, each ended by 0x80.
  bool SplitLines(const StreamCommand& c, std::vector<EncodedLine>* lines) {
    size_t at = c.bodyOffset;
    const size_t end = c.bodyOffset + c.bodyLength;
    while (at < end) {
      if (static_cast<int>(lines->size()) == page_->bandHeight) {
        return Fail(at,
                    "band body holds more than " + std::to_string(page_->bandHeight) + " lines");
      }
      EncodedLine line{at, 0};
      for (;;) {
        if (at >= end) return Fail(at, "line not ended by 80 before the end of its band body");
        const uint8_t count = data_[at];
        if (count == kLineEnd) break;
        const size_t unit = count < kLineEnd ? 1u + count + 1u : 2u;
        if (end - at < unit) return Fail(at, "PackBits unit runs past the end of its band body");
        at += unit;
      }
      line.length = at - line.offset;
      lines->push_back(line);
      ++at;  // the 0x80
    }
    if (!lines->empty() && static_cast<int>(lines->size()) != page_->bandHeight) {
      return Fail(end, "band body holds " + std::to_string(lines->size()) + " lines, expected " +
                           std::to_string(page_->bandHeight));
    }
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  StreamContents out_;
  StreamPage* page_ = nullptr;
  bool bandOpen_ = false;
  int64_t pendingSkip_ = 0;
  int64_t nextBand_ = 0;
};

}  // namespace

StreamContents ReadCommandStream(const uint8_t* data, size_t size) {
  if (data == nullptr) size = 0;
  return Reader(data, size).Read();
}

}  // namespace inkband::host
