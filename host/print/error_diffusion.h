// Streaming error-diffusion halftoning (Floyd-Steinberg weights 7, 3, 5, 1
// over 16, serpentine scan): one row at a time, the error carried to the next
// row, integer arithmetic only, so the same input always gives the same dots.
//
// Coverage 0 and 255 are placed exactly (no dot, full dot) and absorb their
// error: blank areas stay blank and solid areas solid, whatever lies beside.
//
// The inner loop carries the running error in registers and reads a pixel's
// level and the error share it passes ahead from tables of the level count
// (one loop compiled per level count), so no pixel pays a division or a
// branch on the count.
#pragma once

#include <cstdint>
#include <vector>

#include "print/pixel_packing.h"

namespace inkband::host {

class ErrorDiffusion {
 public:
  // Starts a page of rows of width pixels, quantised to levels 0..levels-1
  // (2 <= levels <= 16). Memory is taken here, once per page, never per row.
  void Start(int width, int levels);

  // Quantises one row of coverage (0..255) into levels, one byte per pixel.
  void Row(const uint8_t* coverage, uint8_t* levels);

  // Row for count planes (at most kMaxRowsAtOnce), each with its own
  // coverage and levels, the rows of planes with the same level count
  // diffused together in one loop; every plane's dots are those of Row.
  static constexpr int kMaxRowsAtOnce = 8;
  static void Rows(ErrorDiffusion* const* planes, const uint8_t* const* coverage,
                   uint8_t* const* levels, int count);

  // When every coverage of the row is 0 or 255, takes the row as Row would
  // (its dots are the coverage itself: no error is made or carried) and
  // returns true without writing levels; otherwise returns false and leaves
  // the state as it was. A caller packs such a row straight from coverage.
  bool TakeBlackAndWhiteRow(const uint8_t* coverage);

  int width() const noexcept { return width_; }
  int levels() const noexcept { return top_ + 1; }

  // Error shares and level search of one row; public for the row loops.
  struct RowState {
    const uint8_t* coverage;
    uint8_t* levels;
    const int32_t* current;  // errors of this row, 1/16 units, cell x + 1
    int32_t* next;           // errors for the next row, written whole
    int width;
    const uint8_t* levelOf;     // level of each wanted 1/16 value, from 0
    const int16_t* aheadOf;     // its error share for the pixel ahead
    const int32_t* levelValue;  // 1/16 value of levels 0..top
  };

 private:
  // A black-and-white row taken as Row would, levels written; false and
  // nothing changed for any other row.
  bool TakeIfBlackAndWhite(const uint8_t* coverage, uint8_t* levels);
  RowState PrepareRow(const uint8_t* coverage, uint8_t* levels);
  void FinishRow();

  int width_ = 0;
  int top_ = 1;
  int rowIndex_ = 0;
  bool currentZero_ = true;  // current_ holds no error (not yet cleared)
  // Errors in 1/16 units, with one guard cell at each end.
  std::vector<int32_t> current_, next_;
  int32_t levelValue_[16] = {};
  // Level and share ahead of every wanted value the row loop meets, for
  // the level count tableTop_ + 1 (built in Start when it changes).
  int tableTop_ = 0;
  std::vector<uint8_t> levelOf_;
  std::vector<int16_t> aheadOf_;
};

}  // namespace inkband::host
