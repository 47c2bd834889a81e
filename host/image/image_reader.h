// Reading images for printing: PNG (grey, grey+alpha, RGB, RGBA, palette; 1 to
// 16 bits), JPEG (grey, YCbCr/RGB, CMYK/YCCK) and the Netpbm family (PBM, PGM,
// PPM in plain or raw form, PAM). The format is recognised from the first
// bytes, never from the file name. Everything is delivered as 8-bit grey, RGB
// or CMYK rows; transparency is composited onto white paper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/file_bytes.h"
#include "image/image_rows.h"
#include "image/raster_image.h"

namespace inkband::host {

// The longest side accepted, in pixels; a longer one is refused before any
// pixel memory is allocated. Images are read a row at a time, so their area
// is not limited (a JPEG's sides are limited by libjpeg to 65500).
inline constexpr int kMaxImageSide = 65535;

// Memory bounds that no file can talk its way past:
// - an image that must be decoded whole before its first row (an interlaced
//   PNG, a progressive JPEG's coefficients) may take at most this much;
inline constexpr uint64_t kMaxWholeImageBytes = uint64_t{256} << 20;
// - one PNG chunk, compressed or inflated (text, profiles, palettes);
inline constexpr size_t kMaxPngChunkBytes = size_t{8} << 20;
// - an embedded colour profile (PNG iCCP inflated, JPEG APP2 segments);
inline constexpr size_t kMaxProfileBytes = size_t{8} << 20;
// - ancillary PNG chunks kept (text, suggested palettes, unknown ones);
inline constexpr unsigned kMaxPngStoredChunks = 256;
// - scans of a JPEG: a real progressive file has about ten, and every scan
//   costs a pass over the whole image;
inline constexpr int kMaxJpegScans = 100;
// - a Netpbm header: one PAM line or comment, and the whole header.
inline constexpr size_t kMaxPnmHeaderLine = 4096;
inline constexpr size_t kMaxPnmHeaderBytes = 65536;

// "256 MB": a byte count in whole megabytes (of 2^20 bytes), rounded up.
std::string MegabytesText(uint64_t bytes);

// Opens a file ("-" standard input) for reading its rows one at a time: only
// the header is read here, and the reader holds about one row and a buffer
// of the file, never the whole image or the whole file. The exceptions are
// an interlaced PNG (its passes each touch every row) and a progressive
// JPEG (libjpeg keeps its coefficients for the whole image): both are
// decoded whole when the first row is asked for, so that the caller can
// check the size first, and refused when opened if that would take more
// than kMaxWholeImageBytes. Throws HostError "PATH: problem" like
// ReadImageFile.
std::unique_ptr<ImageRows> OpenImageFile(const std::string& path);

// The same over any input, recognising the format from its first bytes.
std::unique_ptr<ImageRows> OpenImageRows(std::unique_ptr<InputBytes> in);

// Reads and decodes a whole file, through the same decoders. Throws
// HostError "PATH: problem" when the file cannot be read, is truncated or
// corrupt, or is in a format not read here.
RasterImage ReadImageFile(const std::string& path);

// Decodes an image held in memory; name is the file name used in messages.
RasterImage DecodeImage(const uint8_t* data, size_t size, const std::string& name);

}  // namespace inkband::host
