// The tool's image readers on arbitrary bytes. Every input either decodes to
// a consistent image or is refused with HostError; nothing else may happen.
// A decoded image that is small enough is also written back as PNM (and as
// PNG when it is grey or RGB) and read again: the pixels must survive. The
// same bytes also go the way print takes them: converted to sRGB from the
// colour space they declare and turned as their EXIF orientation says.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/host_error.h"
#include "image/colour_managed_rows.h"
#include "image/image_png.h"
#include "image/image_pnm.h"
#include "image/image_reader.h"
#include "image/oriented_rows.h"
#include "image/raster_image.h"

namespace {

using inkband::host::RasterImage;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "image reader: %s\n", what);
  std::abort();
}

void CheckConsistent(const RasterImage& image) {
  if (image.width <= 0 || image.height <= 0) Fail("image without pixels accepted");
  if (image.width > inkband::host::kMaxImageSide || image.height > inkband::host::kMaxImageSide)
    Fail("side beyond the limit accepted");
  if (image.pixels.size() != image.RowBytes() * static_cast<size_t>(image.height))
    Fail("pixel buffer does not match the image size");
}

void CheckSame(const RasterImage& a, const RasterImage& b, const char* what) {
  if (a.width != b.width || a.height != b.height || a.format != b.format || a.pixels != b.pixels)
    Fail(what);
}

// Opened, converted and turned: the shape follows the orientation, and a
// small image's rows all arrive or it is refused.
void CheckShownImage(const uint8_t* data, size_t size) {
  using namespace inkband::host;
  try {
    const std::unique_ptr<ImageRows> file =
        OpenImageRows(std::make_unique<InputBytes>(data, size, "input"));
    std::vector<std::string> warnings;
    std::unique_ptr<ImageRows> managed, oriented;
    ImageRows& srgb = ToSrgb(*file, "input", {}, managed, warnings);
    if (srgb.width() != file->width() || srgb.height() != file->height())
      Fail("colour conversion changed the size");
    const int orientation = srgb.orientation();
    if (orientation < 1 || orientation > 8) Fail("orientation outside 1 to 8");
    ImageRows& shown = Orient(srgb, orientation, oriented);
    const bool swapped = orientation >= 5;
    if (shown.width() != (swapped ? srgb.height() : srgb.width()) ||
        shown.height() != (swapped ? srgb.width() : srgb.height()))
      Fail("orientation gave the wrong shape");
    if (static_cast<int64_t>(shown.width()) * shown.height() > (int64_t{1} << 16)) return;
    const RasterImage image = ReadAllRows(shown);
    CheckConsistent(image);
  } catch (const HostError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckShownImage(data, size);
  RasterImage image;
  try {
    image = inkband::host::DecodeImage(data, size, "input");
  } catch (const inkband::host::HostError&) {
    return 0;
  }
  CheckConsistent(image);
  if (static_cast<int64_t>(image.width) * image.height > (int64_t{1} << 16)) return 0;
  try {
    const std::vector<uint8_t> pnm = inkband::host::EncodePnm(image);
    CheckSame(image, inkband::host::DecodePnm(pnm.data(), pnm.size(), "pnm"),
              "PNM written and read back differs");
    if (image.format != inkband::host::PixelFormat::kCmyk) {
      const std::vector<uint8_t> png = inkband::host::EncodePng(image);
      CheckSame(image, inkband::host::DecodePng(png.data(), png.size(), "png"),
                "PNG written and read back differs");
    }
  } catch (const inkband::host::HostError&) {
    Fail("an image that was read cannot be written and read back");
  }
  return 0;
}
