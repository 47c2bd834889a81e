// The host's print pipeline: image rows in, printer command bytes out.
//
//   row (8-bit grey/RGB/CMYK)
//     -> HalftonePool      batches of rows and planes, on threads of their own:
//          InkSeparator      coverage per ink of the job
//          ErrorDiffusion    levels per plane (one per plane, error carried down)
//          PackPixels        the job's bits per pixel
//     -> OutputProduceTwo  one call per line in order, then OutputComplete
//     -> ByteSink          every listed buffer, in order
//
// It drives the library through its public C calls exactly as any host does
// and works one row at a time, so a filter that receives rows as a stream
// can use it unchanged. Memory is taken per page, never per row. The library
// calls, the sink and the tap all run on the thread that calls PrintJob;
// only halftoning runs on the pool's threads, and the stream is the same
// byte for byte whatever their number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "image/image_rows.h"
#include "image/raster_image.h"
#include "inkband/output.h"
#include "print/error_diffusion.h"
#include "print/halftone_pool.h"
#include "print/ink_separation.h"
#include "print/job_settings.h"

namespace inkband::host {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const uint8_t* data, size_t size) = 0;
};

class VectorSink : public ByteSink {
 public:
  void Write(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
  }
  std::vector<uint8_t> bytes;
};

// One plane line as handed to the library: the packed pixels, or null when
// the plane was sent blank.
struct PlaneLineView {
  int page;
  int line;
  int plane;
  const uint8_t* pixels;
  int bytes;
};
using PlaneTap = std::function<void(const PlaneLineView&)>;

struct PipelineOptions {
  bool fillSeventh = false;  // put the red part of the colour on the seventh plane
  PlaneTap tap;              // sees every plane line fed to the library
  // Threads that halftone the planes: 1 halftones on the calling thread
  // with no thread started; 0 takes DefaultHalftoneThreads (the cores, at
  // most the planes that can take ink). Never more than those planes.
  int threads = 1;
};

// The widest line a job takes, in pixels: a line must stay within the
// library's 16-bit pixel counts, and a band of such lines, encoded, within a
// band command's 16-bit length with room for the worst PackBits growth.
int MaxLinePixels(int bitsPerPixel) noexcept;

class PrintJob {
 public:
  // Opens and sets up the job. Throws HostError when the settings have no
  // planes (with the working combinations) or the library refuses them.
  PrintJob(const JobSettings& settings, ByteSink& sink, PipelineOptions options = {});
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  const JobLayout& layout() const noexcept { return layout_; }
  // The halftoning threads the job runs (1: the calling thread alone).
  int threads() const noexcept { return pool_->threads(); }

  // Starts a page whose rows have width pixels of the given format.
  void BeginPage(int width, PixelFormat format);
  // Hands over the page's next row.
  void AddRow(const uint8_t* row);
  // Ends the page (OutputFlush in mode 0, OutputFormFeed in mode 1).
  void EndPage();
  // Ends the job (mode 1: the closing OutputFlush). Further calls do nothing.
  void Finish();

  // Prints the source's remaining rows (all of them for a fresh source) as
  // one page, reading each only when the previous one has gone to the
  // library, so the page is never held whole. afterRow(rows done) is called
  // after each row (a progress display). A damaged row throws HostError with
  // the page left open; the next BeginPage or Finish ends it.
  void PrintPage(ImageRows& rows, const std::function<void(int)>& afterRow = {});
  // Prints a whole image as one page.
  void PrintPage(const RasterImage& image);

 private:
  void Send(const OutputList* list);
  // OutputFlush, its list sent, then OutputComplete.
  void Flush();
  void Check(uint16_t status, const char* call);
  // Hands the oldest halftoned row to the library, waiting for it if need be.
  void FeedOldest();

  JobSettings settings_;
  JobLayout layout_;
  ByteSink& sink_;
  PipelineOptions options_;
  InkSeparator separator_;
  OutputHandle handle_ = nullptr;
  bool pageOpen_ = false;
  bool finished_ = false;
  int page_ = 0;
  int line_ = 0;
  int width_ = 0;
  std::unique_ptr<HalftonePool> pool_;
};

}  // namespace inkband::host
