#include "image/image_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/host_error.h"
#include "image/image_jpeg.h"
#include "image/image_png.h"
#include "image/image_pnm.h"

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

std::string MegabytesText(uint64_t bytes) {
  return std::to_string((bytes + (uint64_t{1} << 20) - 1) >> 20) + " MB";
}

std::unique_ptr<ImageRows> OpenImageRows(std::unique_ptr<InputBytes> in) {
  // Enough for every signature below.
  in->Fill(12);
  const uint8_t* data = in->Here();
  const size_t size = in->Available();
  in->CheckRead();
  const std::string& name = in->name();
  if (size == 0) throw HostError(name + ": empty file");
  if (LooksLikePng(data, size)) return OpenPngRows(std::move(in));
  if (LooksLikeJpeg(data, size)) return OpenJpegRows(std::move(in));
  if (LooksLikePnm(data, size)) return OpenPnmRows(std::move(in));
  if (const char* format = KnownUnsupported(data, size)) {
    // Documents are printed from their files (Ghostscript reads them there);
    // one reaches here only from a pipe.
    const bool document = std::strcmp(format, "PDF") == 0 || std::strcmp(format, "PostScript") == 0;
    throw HostError(name + ": unsupported image format " + format +
                    (document ? " (a document is printed from its file: give its name)"
                              : " (PNG, JPEG and PNM/PAM are read)"));
  }
  throw HostError(name + ": unsupported image format (PNG, JPEG and PNM/PAM are read)");
}

std::unique_ptr<ImageRows> OpenImageFile(const std::string& path) {
  return OpenImageRows(std::make_unique<InputBytes>(path));
}

RasterImage DecodeImage(const uint8_t* data, size_t size, const std::string& name) {
  const std::unique_ptr<ImageRows> rows =
      OpenImageRows(std::make_unique<InputBytes>(data, size, name));
  return ReadAllRows(*rows);
}

RasterImage ReadImageFile(const std::string& path) { return ReadAllRows(*OpenImageFile(path)); }

}  // namespace inkband::host
