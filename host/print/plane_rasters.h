// The planes of one printed page as pixel rasters: for every plane, every
// line as packed pixel bytes at the job's bits per pixel (multi-level planes
// as their 4-bit levels, before dot packing). This is what the pipeline hands
// to the library and what the stream inspector decodes back.
#pragma once

#include <cstdint>
#include <vector>

#include "print/job_settings.h"

namespace inkband::host {

struct PlaneRasters {
  int lines = 0;
  int lineBytes = 0;
  int bitsPerPixel = 1;
  int planeCount = 0;
  std::vector<uint8_t> bytes;  // planeCount x lines x lineBytes

  PlaneRasters() = default;
  PlaneRasters(int planes, int lineCount, int bytesPerLine, int bpp)
      : lines(lineCount),
        lineBytes(bytesPerLine),
        bitsPerPixel(bpp),
        planeCount(planes),
        bytes(static_cast<size_t>(planes) * static_cast<size_t>(lineCount) *
              static_cast<size_t>(bytesPerLine)) {}

  uint8_t* Line(int plane, int line) { return bytes.data() + LineOffset(plane, line); }
  const uint8_t* Line(int plane, int line) const { return bytes.data() + LineOffset(plane, line); }
  int Pixels() const { return lineBytes * 8 / bitsPerPixel; }
  // The pixel value at (x, line) of a plane.
  int Pixel(int plane, int line, int x) const {
    const int perByte = 8 / bitsPerPixel;
    const int shift = 8 - bitsPerPixel * (x % perByte + 1);
    return (Line(plane, line)[x / perByte] >> shift) & ((1 << bitsPerPixel) - 1);
  }

 private:
  size_t LineOffset(int plane, int line) const {
    return (static_cast<size_t>(plane) * static_cast<size_t>(lines) + static_cast<size_t>(line)) *
           static_cast<size_t>(lineBytes);
  }
};

}  // namespace inkband::host
