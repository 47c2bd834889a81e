// Streaming error-diffusion halftoning (Floyd-Steinberg weights 7, 3, 5, 1
// over 16, serpentine scan): one row at a time, the error carried to the next
// row, integer arithmetic only, so the same input always gives the same dots.
//
// Coverage 0 and 255 are placed exactly (no dot, full dot) and absorb their
// error: blank areas stay blank and solid areas solid, whatever lies beside.
#pragma once

#include <cstdint>
#include <vector>

namespace inkband::host {

class ErrorDiffusion {
 public:
  // Starts a page of rows of width pixels, quantised to levels 0..levels-1
  // (levels >= 2). Memory is taken here, once per page, never per row.
  void Start(int width, int levels);

  // Quantises one row of coverage (0..255) into levels, one byte per pixel.
  void Row(const uint8_t* coverage, uint8_t* levels);

  int width() const noexcept { return width_; }

 private:
  int width_ = 0;
  int levels_ = 2;
  int rowIndex_ = 0;
  // Errors in 1/16 units, with one guard cell at each end.
  std::vector<int32_t> current_, next_;
  std::vector<int32_t> levelValue_;  // coverage of each level, in 1/16 units
};

// Packs one byte per pixel (each below 1 << bitsPerPixel) into bytes of
// 8 / bitsPerPixel pixels, the first pixel in the most significant bits.
void PackPixels(const uint8_t* levels, int width, int bitsPerPixel, uint8_t* out) noexcept;

// The reverse: width pixels from packed bytes.
void UnpackPixels(const uint8_t* packed, int width, int bitsPerPixel, uint8_t* levels) noexcept;

// Bytes of a packed line of width pixels.
constexpr int PackedBytes(int width, int bitsPerPixel) { return (width * bitsPerPixel + 7) / 8; }

}  // namespace inkband::host
