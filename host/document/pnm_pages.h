// The pages Ghostscript's ppmraw and pgmraw devices write: one raw PPM (P6)
// or PGM (P5) image with maxval 255 after another, read row by row from a
// pipe, so no page is ever held whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace inkband::host {

class PnmPages {
 public:
  // Reads from in, which stays the caller's.
  explicit PnmPages(std::FILE* in) : in_(in) {}

  // Reads the next page's header: true with width(), height() and
  // channels() set; false at a clean end of the stream or, with error()
  // set, at a damaged one.
  bool NextPage();
  // The page's next row, width() * channels() bytes; null with error() set
  // when the stream ends inside the page.
  const uint8_t* NextRow();

  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  int channels() const noexcept { return channels_; }
  const std::string& error() const noexcept { return error_; }

 private:
  bool ReadNumber(int& value);

  std::FILE* in_;
  int width_ = 0;
  int height_ = 0;
  int channels_ = 0;
  int rowsLeft_ = 0;
  std::vector<uint8_t> row_;
  std::string error_;
};

}  // namespace inkband::host
