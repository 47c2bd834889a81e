// The filter's work: every page of a CUPS raster through the print pipeline
// to the printer's bytes, with the messages cupsd reads on standard error.
//
// Each page header is checked (page_header_check.h) and turned into job
// settings (header_settings.h); the rows are read one at a time, cropped to
// the printable area and handed to the pipeline, so a page is never held
// whole. When a page's settings differ from the job in hand (another media,
// colour model, quality or resolution), that job is ended and a new one
// started: the library takes its settings once per job, and every job of
// the stream is complete on its own.
//
// Faults (a header refused, rows missing, a write that fails) end the page
// and the job soundly, say what is wrong in one ERROR: line and give exit
// status 1. A termination asked for ends the page in hand where it stands,
// then the job, with status 0; a fault after it (a write to a backend gone
// with the cancel) is a DEBUG line only.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "print/print_pipeline.h"
#include "raster_source.h"

namespace inkband::cups_driver {

// Where the filter's messages go: one line each, with its CUPS prefix
// ("INFO: ...", "ERROR: ...", "PAGE: n 1", "DEBUG: ...").
class FilterMessages {
 public:
  virtual ~FilterMessages() = default;
  virtual void Line(const std::string& line) = 0;
};

class StderrMessages final : public FilterMessages {
 public:
  void Line(const std::string& line) override;
};

struct FilterResult {
  int status = 0;  // the exit status: 0 done, 1 failed
  int pages = 0;   // pages ended, complete or not
  int jobs = 0;    // library jobs the pages went into
};

// Prints the raster of source for a model (410-413). stop, when given, is
// polled between rows. threads: the halftoning threads, 0 for the tool's
// default (one per core, at most one per inked plane); the stream is the
// same for every count.
FilterResult PrintRaster(RasterSource& source, int16_t model, host::ByteSink& out,
                         FilterMessages& messages, const volatile std::sig_atomic_t* stop = nullptr,
                         int threads = 0);

}  // namespace inkband::cups_driver
