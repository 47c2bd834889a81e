// One job of the printer application as the library sees it: full-sheet
// pages of client raster in, printer bytes out to the device.
//
//   StartPage(sheet)  the page's raster shape; the printable area is chosen
//   Row(y, pixels)    every row of the sheet; rows outside the printable
//                     area are dropped, the rest cropped and printed
//   EndPage()         the page ends (flush or form feed, by sequence mode);
//                     a page whose rows did not all arrive is an error
//   EndCanceledPage() the page ends early on purpose (a cancel)
//   Finish(copies)    further copies replayed, then the job ends
//
// A failed device write is remembered: the rows after it are not printed
// and EndPage reports the failure, since PAPPL ignores what a row callback
// returns. Copies of a streamed raster job are replayed from the printer
// bytes of its pages, kept in a temporary file: a page's bytes do not depend
// on the pages before it, and the client sends each page once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/raster_image.h"
#include "print/print_pipeline.h"
#include "print/printable_area.h"
#include "print/raster_page_check.h"

namespace inkband::app {

// How a client's page raster is laid out (8 bits per colour, chunky).
using SheetColors = host::RasterColours;

struct SheetRaster {
  int width = 0;   // pixels
  int height = 0;  // rows
  int xdpi = 0;
  int ydpi = 0;
  SheetColors colors = SheetColors::kWhite;
};

// Writes bytes to the device; false when the write failed.
using DeviceWrite = std::function<bool(const uint8_t* data, size_t size)>;

class RasterJob {
 public:
  // Opens and sets up the library's job, halftoning on threads threads (0:
  // one per core, at most one per inked plane; the bytes are the same for
  // every count). Throws HostError when the library refuses the settings.
  RasterJob(const host::JobSettings& settings, DeviceWrite write, bool keepForCopies,
            int threads = 0);
  ~RasterJob();
  RasterJob(const RasterJob&) = delete;
  RasterJob& operator=(const RasterJob&) = delete;

  const host::JobLayout& layout() const;
  // The halftoning threads the job runs.
  int threads() const;

  // Starts a page; false (with error()) for a raster the job cannot print.
  bool StartPage(const SheetRaster& sheet);
  // Row y of the sheet, sheet.width pixels.
  void Row(int y, const uint8_t* pixels);
  // Ends the page; false when it or a write before it failed, or when the
  // rows stopped before the printable area's last (a cut document:
  // documentCut()).
  bool EndPage();
  // Ends the page without asking for its missing rows.
  bool EndCanceledPage();
  // Replays the pages copies - 1 more times (when kept) and ends the job;
  // false when a write failed. A second call does nothing.
  bool Finish(int copies);

  bool failed() const noexcept { return !error_.empty(); }
  const std::string& error() const noexcept { return error_; }
  int pagesPrinted() const noexcept { return pages_; }
  bool documentCut() const noexcept { return documentCut_; }
  // Pages of the document that arrived, printed or not (page-ranges).
  void CountArrivedPage() noexcept { ++pagesArrived_; }
  int pagesArrived() const noexcept { return pagesArrived_; }

 private:
  class Sink;
  void Fail(const std::string& message);
  bool ClosePage();

  std::unique_ptr<Sink> sink_;
  std::unique_ptr<host::PrintJob> job_;
  host::PrintableArea area_;
  SheetRaster sheet_;
  int channels_ = 1;
  bool pageOpen_ = false;
  bool finished_ = false;
  int pages_ = 0;
  int pagesArrived_ = 0;
  int rowsReceived_ = 0;  // rows of the open page, printed or not
  bool documentCut_ = false;
  std::vector<uint8_t> inverted_;
  std::string error_;
};

}  // namespace inkband::app
