// Drawing a page's preview band by band at its final scale: the planes'
// inks simulated on paper (ink_preview.h), shrunk by an integer factor by
// averaging blocks of dots, and handed on one output row at a time, top to
// bottom. It holds one band of dots and one row of block sums, whatever the
// page's length: blank stretches, however long, are only counted.
//
//   lines of a band ──> band rows (dots, RGB) ──> block sums ──> output row
//                       bandRows x width x 3       outWidth x 3
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "print/job_settings.h"

namespace inkband::host {

class PreviewRenderer {
 public:
  using RowSink = std::function<void(const uint8_t* rgb)>;

  // A preview of width x height dots (at least the page's widest line and its
  // lines), drawn from lines of layout's planes that arrive in bands of
  // bandRows lines; every output row of OutWidth() RGB pixels goes to sink.
  PreviewRenderer(const JobLayout& layout, int width, int64_t height, int shrink, int bandRows,
                  RowSink sink);

  // The size of a side of dots once shrunk: the last block may be partial.
  static int64_t Shrunk(int64_t dots, int shrink) {
    return dots <= 0 ? 1 : (dots + shrink - 1) / shrink;
  }
  int OutWidth() const { return outWidth_; }
  int64_t OutHeight() const { return Shrunk(height_, shrink_); }

  // One plane line of pixels at the job's bits per pixel. Lines come band
  // by band, top to bottom (within a band, in any order).
  void Line(int plane, int64_t line, const uint8_t* pixels, size_t bytes);
  // Draws the rest of the page (paper) and the last output row.
  void Finish();

 private:
  void FlushBand();
  void AddRow(const uint8_t* rgb);
  void AddPaper(int64_t rows);
  void EmitRow();

  const JobLayout& layout_;
  int width_;
  int64_t height_;
  int shrink_;
  int bandRows_;
  RowSink sink_;
  int outWidth_;
  std::vector<uint8_t> band_;      // bandRows x width x 3
  int64_t bandTop_ = -1;           // first line of the band held, -1 for none
  int64_t done_ = 0;               // dots rows passed on to the block sums
  std::vector<uint32_t> sums_;     // outWidth x 3
  std::vector<uint32_t> columns_;  // dots per block, by output column
  int sumRows_ = 0;
  std::vector<uint8_t> row_;  // outWidth x 3
  std::vector<uint8_t> paper_;
};

}  // namespace inkband::host
