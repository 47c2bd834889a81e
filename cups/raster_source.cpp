#include "raster_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace inkband::cups_driver {

RasterSource::RasterSource(int fd, const volatile std::sig_atomic_t* stop) : fd_(fd), stop_(stop) {
  Open();
}

RasterSource::RasterSource(const uint8_t* data, size_t size) : data_(data), size_(size) { Open(); }

RasterSource::~RasterSource() {
  if (raster_ != nullptr) cupsRasterClose(raster_);
}

void RasterSource::Open() {
  raster_ = cupsRasterOpenIO(&RasterSource::Read, this, CUPS_RASTER_READ);
  // "RaS3" and its byte-swapped form mark uncompressed raster.
  uncompressed_ =
      delivered_ >= 4 && (std::memcmp(sync_, "RaS3", 4) == 0 || std::memcmp(sync_, "3SaR", 4) == 0);
}

ssize_t RasterSource::Read(void* context, unsigned char* buffer, size_t length) {
  auto* self = static_cast<RasterSource*>(context);
  if (self->atEnd_ || length == 0) return 0;
  ssize_t got = 0;
  if (self->data_ != nullptr || self->fd_ < 0) {
    const size_t n = std::min(length, self->size_ - self->delivered_);
    if (n > 0) std::memcpy(buffer, self->data_ + self->delivered_, n);
    got = static_cast<ssize_t>(n);
  } else {
    for (;;) {
      got = ::read(self->fd_, buffer, length);
      if (got >= 0 || errno != EINTR) break;
      // A termination ends the input here: the page in hand is ended as it
      // stands instead of waiting for data that may never come.
      if (self->stop_ != nullptr && *self->stop_ != 0) return self->atEnd_ = true, 0;
    }
  }
  if (got <= 0) {
    self->atEnd_ = true;
    return got < 0 ? -1 : 0;
  }
  // The first four bytes are the sync word.
  for (size_t i = 0; self->delivered_ + i < 4 && i < static_cast<size_t>(got); ++i) {
    self->sync_[self->delivered_ + i] = buffer[i];
  }
  self->delivered_ += static_cast<size_t>(got);
  return got;
}

}  // namespace inkband::cups_driver
