#include "image_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "file_bytes.h"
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
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return DecodeImage(bytes.data(), bytes.size(), path);
}

}  // namespace inkband::host
