// Raster bytes for libcups, from a file descriptor or from memory, counted as
// they are delivered. libcups answers "no more pages" both at the end of the
// raster and for a page header it refuses; the count tells the two apart.
// Reading from a descriptor ends early when a termination is asked for while
// it waits (the signal handler is installed without SA_RESTART for that).
#pragma once

#include <cups/raster.h>

#include <csignal>
#include <cstddef>
#include <cstdint>

namespace inkband::cups_driver {

class RasterSource {
 public:
  // Reads fd (not closed here). stop, when given, is polled when a read is
  // interrupted by a signal.
  explicit RasterSource(int fd, const volatile std::sig_atomic_t* stop = nullptr);
  // Reads size bytes at data, which must outlive the source.
  RasterSource(const uint8_t* data, size_t size);
  ~RasterSource();
  RasterSource(const RasterSource&) = delete;
  RasterSource& operator=(const RasterSource&) = delete;

  // The libcups reader, null when the bytes do not start like CUPS raster.
  cups_raster_t* raster() const noexcept { return raster_; }

  // Bytes delivered to libcups so far, and whether the input has ended.
  size_t delivered() const noexcept { return delivered_; }
  bool atEnd() const noexcept { return atEnd_; }
  // Whether the raster is the uncompressed kind (version 3), whose bytes a
  // page takes can be counted: 1796 of header and its rows.
  bool uncompressed() const noexcept { return uncompressed_; }

 private:
  static ssize_t Read(void* context, unsigned char* buffer, size_t length);
  void Open();

  int fd_ = -1;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  const volatile std::sig_atomic_t* stop_ = nullptr;
  size_t delivered_ = 0;
  bool atEnd_ = false;
  bool uncompressed_ = false;
  uint8_t sync_[4] = {};
  cups_raster_t* raster_ = nullptr;
};

}  // namespace inkband::cups_driver
