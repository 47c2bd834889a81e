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
// result. The reader never reads outside the given bytes, and what it stores
// grows at most linearly with the input.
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

struct StreamFault {
  size_t offset = 0;    // of the byte where the fault was found
  std::string problem;  // one line, for people
};

struct StreamContents {
  std::vector<StreamPage> pages;
  std::optional<StreamFault> fault;  // empty when the whole stream was read
};

// Reads size bytes from data (null only when size is 0).
StreamContents ReadCommandStream(const uint8_t* data, size_t size);

}  // namespace inkband::host
