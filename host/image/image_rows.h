// Image rows one at a time, top to bottom: what the decoders deliver and what
// the print pipeline takes, so that a page is printed without its image ever
// being held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/box_filter.h"
#include "image/colour_tag.h"
#include "image/raster_image.h"

namespace inkband::host {

class ImageRows {
 public:
  virtual ~ImageRows() = default;
  ImageRows(const ImageRows&) = delete;
  ImageRows& operator=(const ImageRows&) = delete;

  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  PixelFormat format() const noexcept { return format_; }
  size_t RowBytes() const noexcept {
    return static_cast<size_t>(width_) * static_cast<size_t>(Channels(format_));
  }
  // Rows handed out so far.
  int rowsRead() const noexcept { return next_; }
  // Whether the first row costs the whole image's decoding (and memory).
  bool decodesWhole() const noexcept { return decodesWhole_; }
  // Pixels per inch across and down that the file records (PNG pHYs, JFIF,
  // EXIF), 0 when it records none.
  double densityX() const noexcept { return densityX_; }
  double densityY() const noexcept { return densityY_; }
  // How the file says its pixels are to be shown: an EXIF orientation, 1
  // (as stored) to 8; see OrientedRows.
  int orientation() const noexcept { return orientation_; }
  // The colour space the file declares for its samples.
  const ColourTag& colourTag() const noexcept { return colourTag_; }
  // What was passed over in reading: a damaged text chunk, a broken colour
  // profile. One line each, starting with the file's name.
  const std::vector<std::string>& warnings() const noexcept { return warnings_; }

  // The next row, RowBytes() bytes of 8-bit samples, valid until the next
  // call. Throws HostError "NAME: problem" when the image data is damaged
  // (and for every later call), or when every row has been read already.
  const uint8_t* NextRow();

  // The name used in messages: the file's, also for the sources that
  // scale, crop, turn or convert its rows.
  virtual const std::string& name() const noexcept = 0;

 protected:
  ImageRows() = default;
  // Decoders call this once they know the image's size.
  void SetShape(int width, int height, PixelFormat format) noexcept {
    width_ = width;
    height_ = height;
    format_ = format;
  }
  void SetDecodesWhole() noexcept { decodesWhole_ = true; }
  void SetDensity(double x, double y) noexcept {
    densityX_ = x;
    densityY_ = y;
  }
  void SetOrientation(int orientation) noexcept { orientation_ = orientation; }
  ColourTag& MutableColourTag() noexcept { return colourTag_; }
  void Warn(const std::string& problem) { warnings_.push_back(name() + ": " + problem); }
  // Decodes row y; rows are asked for in order, each once.
  virtual const uint8_t* DecodeRow(int y) = 0;

 private:
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::kGrey;
  int next_ = 0;
  bool failed_ = false;
  bool decodesWhole_ = false;
  double densityX_ = 0, densityY_ = 0;
  int orientation_ = 1;
  ColourTag colourTag_;
  std::vector<std::string> warnings_;
};

// The rows of an image held in memory, which must outlive the source.
class RasterRows final : public ImageRows {
 public:
  explicit RasterRows(const RasterImage& image, std::string name = "image");

 private:
  const uint8_t* DecodeRow(int y) override { return image_.Row(y); }
  const std::string& name() const noexcept override { return name_; }

  const RasterImage& image_;
  std::string name_;
};

// Another source's rows resampled to the given width and height (0: keeping
// the aspect ratio), with area averaging when shrinking and the nearest pixel
// when enlarging, read from it as they are needed: a shrunk row takes the
// source rows it covers, an enlarged one reuses the last. The source must
// outlive this one and be fresh. Throws HostError for an empty source or
// size.
class ScaledRows final : public ImageRows {
 public:
  ScaledRows(ImageRows& source, int width, int height = 0);

 private:
  const uint8_t* DecodeRow(int y) override;
  const std::string& name() const noexcept override { return name_; }
  const uint8_t* SourceRow(int sy);

  ImageRows& source_;
  std::string name_;
  std::optional<BoxFilter> box_;  // the source columns of each output column
  std::vector<uint8_t> last_;     // the source row read last
  std::vector<uint8_t> row_;
  int lastFirst_ = -1;  // the source rows [lastFirst_, lastEnd_) of row_
  int lastEnd_ = -1;
};

// The width x height pixels of another source from (left, top), the top
// left corner by default; the source must outlive this one, be fresh and
// hold that window. Its rows above are read and dropped, those below are not
// read.
class CroppedRows final : public ImageRows {
 public:
  CroppedRows(ImageRows& source, int width, int height, int left = 0, int top = 0);

 private:
  const uint8_t* DecodeRow(int y) override;
  const std::string& name() const noexcept override { return name_; }

  ImageRows& source_;
  std::string name_;
  size_t offset_;  // bytes of the row before the window
  int top_;
};

// Reads the remaining rows into an image (all of them for a fresh source).
RasterImage ReadAllRows(ImageRows& rows);

}  // namespace inkband::host
