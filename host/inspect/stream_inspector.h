// Inspection of a printer command stream: validation, a per-page summary,
// and (on request) every band decoded back into plane rasters. The framing
// (commands, pages, bands, line ends) is read by stream_reader.h; this module
// judges the contents against the job and decodes them.
//
// The stream says how many planes a page has (its colour list) and the band
// height, but not how the planes were packed: the job's layout (from the job
// options) tells which planes carry dot codes and how many bits a pixel has.
//
// What is checked: every command is known and complete, the page header comes
// first, the colour list matches the job, every band body holds exactly one
// end byte per line position, every line is well-formed PackBits, every dot
// code and every unpacked pixel is one that some level of its plane produces.
// The first fault ends the inspection; it is reported with its byte offset.
// Hostile input never makes it read outside the stream or allocate without
// bound.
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
  int number = 0;     // 1-based
  size_t offset = 0;  // of the page header
  size_t bytes = 0;   // of the page's commands
  int bandHeight = 0;
  int rCommand = -1;  // the ESC ( r byte, -1 when absent
  std::string inks;   // colour list, empty when the page has no ink
  int commands = 0;
  int bandsWritten = 0;
  long long bandsSkipped = 0;  // blank bands announced by raster skips
  int lines = 0;               // lines up to the end of the last band written
  int lineBytes = 0;           // widest decoded line, pixel bytes
  std::vector<PlaneStats> planes;
  PlaneRasters rasters;  // filled when decoding was asked for

  // Pixel bytes the host handed over for the printed lines / stream bytes.
  double CompressionRatio() const;
};

struct StreamReport {
  size_t bytes = 0;
  std::vector<PageReport> pages;
  std::optional<StreamFault> fault;
};

// Inspects size bytes of stream for a job of the given layout.
StreamReport InspectStream(const uint8_t* data, size_t size, const JobLayout& layout, bool decode);

// Text and JSON forms of a report.
std::string FormatReport(const StreamReport& report, const JobLayout& layout);
std::string FormatReportJson(const StreamReport& report, const JobLayout& layout);

}  // namespace inkband::host
