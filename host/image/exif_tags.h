// The few EXIF tags that change how an image prints: its orientation and its
// resolution, read from the TIFF structure of a JPEG's APP1 "Exif" segment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inkband::host {

struct ExifFacts {
  int orientation = 1;  // 1 to 8 as EXIF numbers them; 1 when absent or invalid
  double densityX = 0;  // pixels per inch, 0 when absent or invalid
  double densityY = 0;
};

// Reads IFD0 of the TIFF data that follows "Exif\0\0". Never reads outside
// [tiff, tiff + size); anything malformed leaves the defaults.
ExifFacts ReadExif(const uint8_t* tiff, size_t size) noexcept;

}  // namespace inkband::host
