// Inspection of a printer command stream: validation, a per-page summary,
// and every decoded line handed on for previews. The framing (commands,
// pages, bands, line ends) is read by stream_reader.h; this module judges the
// contents against the job and decodes them.
//
// The stream says how many planes a page has (its colour list) and the band
// height, but not how the planes were packed: the job's layout (from the job
// options) tells which planes carry dot codes and how many bits a pixel has.
//
// A stream is sound when it holds at least one page; every command is known
// and complete and lies inside the stream; every page starts with its header
// (ESC ( I, then ESC ( J with a band height of 8 or 16, then at most one
// ESC ( r); the colour list matches the job; every band has one ESC ( F per
// plane and the stream does not end inside one; every band body holds exactly
// one end byte per line position; every line is well-formed PackBits; every
// dot code and every unpacked pixel is one that some level of its plane
// produces. A page without ink is its header alone, and is sound. The first
// fault ends the inspection; it is reported with its byte offset.
//
// The inspection reads as it goes: it holds one command and one decoded line
// at a time, so its memory does not grow with the stream, and it stops at the
// first fault without reading further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inspect/stream_reader.h"
#include "print/job_settings.h"
#include "print/plane_rasters.h"

namespace inkband::host {

struct PlaneStats {
  char ink = 0;
  int16_t kind = 0;
  uint16_t levels = 0;
  size_t bandBytes = 0;     // bytes of this plane's band commands (headers included)
  size_t encodedLines = 0;  // line positions that held a line
  size_t decodedBytes = 0;  // pixel bytes those lines decode into
};

struct PageReport {
  int64_t number = 0;  // 1-based
  size_t offset = 0;   // of the page header
  size_t bytes = 0;    // of the page's commands
  int bandHeight = 0;
  int rCommand = -1;  // the ESC ( r byte, -1 when absent
  std::string inks;   // colour list, empty when the page has no ink
  int64_t commands = 0;
  int64_t bandsWritten = 0;
  int64_t bandsSkipped = 0;  // blank bands announced by raster skips
  int64_t lines = 0;         // lines up to the end of the last band written
  int lineBytes = 0;         // widest decoded line, pixel bytes
  std::vector<PlaneStats> planes;
  PlaneRasters rasters;  // filled only by the in-memory inspection, when asked

  // Pixel bytes the host handed over for the printed lines / stream bytes.
  double CompressionRatio() const;
};

// What an inspection hands on while it reads.
class InspectionListener {
 public:
  virtual ~InspectionListener() = default;
  // Every command with its body (valid during the call), in stream order.
  virtual void Command(const CommandView&) {}
  // Every decoded line that has ink: its plane, its line number on the page
  // and its pixel bytes (trailing zero bytes dropped), in band order and,
  // within a band, plane by plane.
  virtual void Line(int /*plane*/, int64_t /*line*/, const uint8_t* /*pixels*/, size_t /*bytes*/) {}
  // At the end of every page, after its lines; sound is false for the page a
  // fault cut short. A HostError thrown here ends the inspection.
  virtual void Page(const PageReport&, bool /*sound*/) {}
};

struct StreamSummary {
  size_t bytes = 0;    // read from the source
  int64_t pages = 0;   // pages begun
  bool inked = false;  // some page has a colour list
  std::optional<StreamFault> fault;
};

StreamSummary InspectStream(StreamSource& source, const JobLayout& layout,
                            InspectionListener& listener);

// The whole report of a stream in memory; with decode, every page's rasters
// too. Throws HostError when a page's rasters would exceed 1 GiB.
struct StreamReport {
  size_t bytes = 0;
  bool inked = false;
  std::vector<PageReport> pages;
  std::optional<StreamFault> fault;
};

StreamReport InspectStream(const uint8_t* data, size_t size, const JobLayout& layout, bool decode);

// Text and JSON forms of a whole report (inspection_report.h has the pieces).
std::string FormatReport(const StreamReport& report, const JobLayout& layout);
std::string FormatReportJson(const StreamReport& report, const JobLayout& layout);

}  // namespace inkband::host
