#include "image_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host_error.h"
#include "image_reader.h"

namespace inkband::host {

bool LooksLikePng(const uint8_t* data, size_t size) noexcept {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

RasterImage DecodePng(const uint8_t* data, size_t size, const std::string& name) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    throw HostError(name + ": corrupt PNG header (" + image.message + ")");
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide ||
      image.height > kMaxImageSide || int64_t{image.width} * image.height > kMaxImagePixels) {
    png_image_free(&image);
    throw HostError(name + ": PNG of " + std::to_string(image.width) + " x " +
                    std::to_string(image.height) + " pixels is too large");
  }
  const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  RasterImage out(static_cast<int>(image.width), static_cast<int>(image.height),
                  colour ? PixelFormat::kRgb : PixelFormat::kGrey);
  // Transparent pixels show the paper: composite onto white.
  std::memset(out.pixels.data(), 0xff, out.pixels.size());
  png_color white{0xff, 0xff, 0xff};
  if (!png_image_finish_read(&image, &white, out.pixels.data(),
                             static_cast<png_int_32>(out.RowBytes()), nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw HostError(name + ": truncated or corrupt PNG data (" + message + ")");
  }
  return out;
}

std::vector<uint8_t> EncodePng(const RasterImage& raster) {
  if (raster.format == PixelFormat::kCmyk) throw HostError("PNG output takes grey or RGB only");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(raster.width);
  image.height = static_cast<png_uint_32>(raster.height);
  image.format = raster.format == PixelFormat::kRgb ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  png_alloc_size_t bytes = 0;
  const auto stride = static_cast<png_int_32>(raster.RowBytes());
  if (!png_image_write_get_memory_size(image, bytes, 0, raster.pixels.data(), stride, nullptr)) {
    throw HostError(std::string("cannot encode PNG (") + image.message + ")");
  }
  std::vector<uint8_t> out(bytes);
  if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, raster.pixels.data(), stride,
                                 nullptr)) {
    throw HostError(std::string("cannot encode PNG (") + image.message + ")");
  }
  out.resize(bytes);
  return out;
}

void WritePngFile(const std::string& path, const RasterImage& raster) {
  const std::vector<uint8_t> bytes = EncodePng(raster);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    throw HostError(path + ": cannot create file (" + std::strerror(errno) + ")");
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(path.c_str());
    throw HostError(path + ": cannot write file");
  }
}

}  // namespace inkband::host
