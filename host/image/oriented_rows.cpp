#include "image/oriented_rows.h"

#include <cstring>

#include "base/host_error.h"
#include "image/image_reader.h"

namespace inkband::host {

namespace {

bool SwapsSides(int orientation) noexcept { return orientation >= 5; }

}  // namespace

OrientedRows::OrientedRows(ImageRows& source, int orientation)
    : source_(source), name_(source.name()), orientation_(orientation) {
  if (orientation < 1 || orientation > 8) {
    throw HostError("EXIF orientation " + std::to_string(orientation) + " is not 1 to 8");
  }
  if (source.rowsRead() != 0) throw HostError("cannot turn an image from its middle");
  const uint64_t bytes = uint64_t{source.RowBytes()} * static_cast<uint64_t>(source.height());
  if (orientation >= 3 && bytes > kMaxWholeImageBytes) {
    throw HostError(name_ + ": image of " + std::to_string(source.width()) + " x " +
                    std::to_string(source.height()) + " pixels needs " + MegabytesText(bytes) +
                    " to turn as its EXIF orientation " + std::to_string(orientation) +
                    " says, more than the " + MegabytesText(kMaxWholeImageBytes) +
                    " limit for an image held whole");
  }
  const bool swap = SwapsSides(orientation);
  SetShape(swap ? source.height() : source.width(), swap ? source.width() : source.height(),
           source.format());
  SetDensity(swap ? source.densityY() : source.densityX(),
             swap ? source.densityX() : source.densityY());
  if (source.decodesWhole() || orientation >= 3) SetDecodesWhole();
  row_.resize(RowBytes());
}

const uint8_t* OrientedRows::DecodeRow(int y) {
  const size_t channels = static_cast<size_t>(Channels(format()));
  const int w = width();
  if (orientation_ == 2) {
    const uint8_t* src = source_.NextRow();
    for (int x = 0; x < w; ++x) {
      std::memcpy(&row_[static_cast<size_t>(x) * channels],
                  src + static_cast<size_t>(w - 1 - x) * channels, channels);
    }
    return row_.data();
  }
  if (y == 0) whole_ = ReadAllRows(source_);
  const int sw = whole_.width, sh = whole_.height;
  for (int x = 0; x < w; ++x) {
    int sx = x, sy = y;
    switch (orientation_) {
      case 3:
        sx = sw - 1 - x;
        sy = sh - 1 - y;
        break;
      case 4:
        sy = sh - 1 - y;
        break;
      case 5:
        sx = y;
        sy = x;
        break;
      case 6:
        sx = y;
        sy = sh - 1 - x;
        break;
      case 7:
        sx = sw - 1 - y;
        sy = sh - 1 - x;
        break;
      case 8:
        sx = sw - 1 - y;
        sy = x;
        break;
      default:
        break;
    }
    std::memcpy(&row_[static_cast<size_t>(x) * channels],
                whole_.Row(sy) + static_cast<size_t>(sx) * channels, channels);
  }
  return row_.data();
}

ImageRows& Orient(ImageRows& source, int orientation, std::unique_ptr<ImageRows>& holder) {
  if (orientation == 1) return source;
  holder = std::make_unique<OrientedRows>(source, orientation);
  return *holder;
}

}  // namespace inkband::host
