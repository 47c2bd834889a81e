// Reading a printer command stream back into its structure: pages, commands
// with their byte offsets, raster skips, the colour list and, per band and
// plane, the encoded lines of every ESC ( F body.
//
// The reader checks framing, not meaning: every command starts with ESC (,
// is one of the six the library writes, has the body length its letter
// requires and lies wholly inside the stream; a band body holds either no
// byte or exactly one 0x80-terminated PackBits line per band position; a page
// starts with ESC ( I, its bands follow ESC ( J and ESC ( L, and every band
// has one ESC ( F per colour letter. The first fault ends the reading and is
// reported with its byte offset; whatever was read before it stays in the
// result.
//
// Two ways in. ReadCommandStream over a StreamSource reads as it goes and
// hands every command and every band plane to a visitor while it is read: it
// holds one command at a time (at most 64 KB), whatever the stream's length,
// and stops at the first fault without reading further. ReadCommandStream
// over bytes in memory collects the whole structure (it grows linearly with
// the input), for tests and small streams.
//
// Decoding the lines back to pixels (PackBits, then dot codes for packed
// planes) is left to the caller, who knows the job's planes; see
// encode/packbits_decode.h and encode/dot_unpack.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace inkband::host {

// One command: ESC ( letter ll hh body.
struct StreamCommand {
  size_t offset = 0;      // of the ESC byte
  char letter = 0;        // 'I', 'J', 'r', 'L', 'e' or 'F'
  size_t bodyOffset = 0;  // offset + 5
  uint16_t bodyLength = 0;
};

// One band position of one plane: its encoded bytes, without the 0x80 that
// ends them (length 0 for a position without a line).
struct EncodedLine {
  size_t offset = 0;
  size_t length = 0;
};

struct StreamFault {
  size_t offset = 0;    // of the byte where the fault was found
  std::string problem;  // one line, for people; stream bytes in it are escaped
};

// ---- Reading as it goes ----

// Where the stream's bytes come from.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // Copies up to n of the next bytes to out; fewer only at the end.
  virtual size_t Read(uint8_t* out, size_t n) = 0;
};

class MemorySource : public StreamSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  size_t Read(uint8_t* out, size_t n) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// What the reader knows of the page it is in, up to the command at hand.
struct PageFraming {
  int64_t number = 0;   // 1-based
  size_t offset = 0;    // of ESC ( I
  size_t end = 0;       // one past the page's last command so far
  int bandHeight = 0;   // from ESC ( J; 0 before it
  int rCommand = -1;    // the second body byte of ESC ( r; -1 without one
  std::string colours;  // bytes of ESC ( L as they stand; empty without one
  int64_t commands = 0;
  int64_t bandsWritten = 0;  // bands with all their planes
  int64_t skippedBands = 0;  // all blank bands announced on the page
  int64_t nextBand = 0;      // one past the last band written
};

// A command with its body, which stays valid only during the visitor's call.
struct CommandView : StreamCommand {
  const uint8_t* body = nullptr;
};

// One plane's ESC ( F of a band. lines is empty for an empty body, otherwise
// it has one entry per band position; a line's bytes are
// command.body + (line.offset - command.bodyOffset).
struct BandPlaneView {
  const CommandView& command;
  const std::vector<EncodedLine>& lines;
  int64_t band;        // band number on the page, counted from 0
  int64_t skipBefore;  // blank bands announced right before the band
  size_t bandOffset;   // of the band's first command (a skip, the colour list or ESC ( F)
  size_t plane;        // in colour-list order
};

// The visitor may throw a StreamFault to end the reading with that fault.
class StreamVisitor {
 public:
  virtual ~StreamVisitor() = default;
  // Every command once the reader has placed it, ESC ( I first on its page.
  virtual void Command(const PageFraming&, const CommandView&) {}
  // Every ESC ( F, right after its Command.
  virtual void BandPlane(const PageFraming&, const BandPlaneView&) {}
  // When the page has ended: whole is false when a fault cut it short.
  virtual void PageEnd(const PageFraming&, bool /*whole*/) {}
};

struct StreamEnd {
  size_t bytes = 0;   // taken from the source
  int64_t pages = 0;  // pages begun
  std::optional<StreamFault> fault;
};

StreamEnd ReadCommandStream(StreamSource& source, StreamVisitor& visitor);

// ---- The whole structure, from memory ----

// One plane's ESC ( F of a band. lines is empty for an empty body, otherwise
// it has one entry per band position.
struct PlaneBandData {
  size_t offset = 0;  // of the command
  std::vector<EncodedLine> lines;
};

struct StreamBand {
  int64_t number = 0;                 // band number on the page, counted from 0
  int64_t skipBefore = 0;             // blank bands announced right before it
  size_t offset = 0;                  // of its first command (a skip, the colour list or ESC ( F)
  std::vector<PlaneBandData> planes;  // in plane order
};

struct StreamPage {
  size_t offset = 0;    // of ESC ( I
  size_t end = 0;       // one past the page's last command
  int bandHeight = 0;   // from ESC ( J; 0 before it
  int rCommand = -1;    // the second body byte of ESC ( r; -1 without one
  std::string colours;  // letters of ESC ( L; empty without one
  std::vector<StreamCommand> commands;
  std::vector<StreamBand> bands;
  int64_t skippedBands = 0;  // all blank bands announced on the page
};

struct StreamContents {
  std::vector<StreamPage> pages;
  std::optional<StreamFault> fault;  // empty when the whole stream was read
};

// Reads size bytes from data (null only when size is 0).
StreamContents ReadCommandStream(const uint8_t* data, size_t size);

}  // namespace inkband::host
