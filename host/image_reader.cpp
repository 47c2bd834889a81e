#include "image_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host_error.h"
#include "image_jpeg.h"
#include "image_png.h"
#include "image_pnm.h"

namespace inkband::host {

namespace {

// Names a few formats that are recognisable but not read, for a clearer refusal.
const char* KnownUnsupported(const uint8_t* data, size_t size) {
  auto starts = [&](const char* magic) {
    const size_t n = std::strlen(magic);
    return size >= n && std::memcmp(data, magic, n) == 0;
  };
  if (starts("GIF8")) return "GIF";
  if (starts("BM")) return "BMP";
  if (starts("II*") || starts("MM\0*")) return "TIFF";
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
    return "WebP";
  }
  if (starts("%PDF")) return "PDF";
  if (starts("%!")) return "PostScript";
  return nullptr;
}

}  // namespace

RasterImage DecodeImage(const uint8_t* data, size_t size, const std::string& name) {
  if (size == 0) throw HostError(name + ": empty file");
  if (LooksLikePng(data, size)) return DecodePng(data, size, name);
  if (LooksLikeJpeg(data, size)) return DecodeJpeg(data, size, name);
  if (LooksLikePnm(data, size)) return DecodePnm(data, size, name);
  if (const char* format = KnownUnsupported(data, size)) {
    throw HostError(name + ": unsupported image format " + format +
                    " (PNG, JPEG and PNM/PAM are read)");
  }
  throw HostError(name + ": unsupported image format (PNG, JPEG and PNM/PAM are read)");
}

RasterImage ReadImageFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw HostError(path + ": cannot open (" + std::strerror(errno) + ")");
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) throw HostError(path + ": cannot read (" + std::strerror(error) + ")");
  return DecodeImage(bytes.data(), bytes.size(), path);
}

}  // namespace inkband::host
