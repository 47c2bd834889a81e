// An image's rows turned and mirrored as its EXIF orientation says, so that
// it prints the way image viewers show it:
//
//   1 as stored      2 mirrored           3 turned 180       4 flipped
//   5 transposed     6 turned 90 clockwise  7 transversed    8 turned 90 anticlockwise
//
// Orientations 1 and 2 go row by row; the others need the whole image, which
// is read into memory when the first row is asked for (its shape is known at
// once, so that the caller can check it first).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image/image_rows.h"
#include "image/raster_image.h"

namespace inkband::host {

class OrientedRows final : public ImageRows {
 public:
  // The source must outlive this one and be fresh. Throws HostError when an
  // orientation that needs the whole image would take more than
  // kMaxWholeImageBytes.
  OrientedRows(ImageRows& source, int orientation);

 private:
  const uint8_t* DecodeRow(int y) override;
  const std::string& name() const noexcept override { return name_; }

  ImageRows& source_;
  std::string name_;
  int orientation_;
  RasterImage whole_;  // the source, for orientations 3 to 8
  std::vector<uint8_t> row_;
};

// The source itself for orientation 1, else an OrientedRows over it, held
// in holder.
ImageRows& Orient(ImageRows& source, int orientation, std::unique_ptr<ImageRows>& holder);

}  // namespace inkband::host
