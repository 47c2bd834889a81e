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

namespace {

// libpng reports errors through a callback that must not return; it jumps
// back into RunPngDecoder. Everything that outlives the jump lives in this
// record, which the caller owns, so nothing the jumping frame changed is read
// afterwards.
struct PngDecode {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  char message[200] = "";
  png_uint_32 width = 0, height = 0;
  bool tooLarge = false;
  int channels = 0;
  std::vector<uint8_t> samples;
  std::vector<png_bytep> rows;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngDecode*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadPngBytes(png_structp png, png_bytep out, size_t n) {
  auto* state = static_cast<PngDecode*>(png_get_io_ptr(png));
  if (state->size - state->pos < n) png_error(png, "read beyond end of data");
  std::memcpy(out, state->data + state->pos, n);
  state->pos += n;
}

// Reads the whole image as 8-bit grey, grey+alpha, RGB or RGBA samples.
// Sixteen-bit samples are scaled to eight bits as they stand (v / 257): they
// are encoded like eight-bit ones, only finer, and are printed the same way.
bool RunPngDecoder(png_structp png, png_infop info, PngDecode* state) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, state, ReadPngBytes);
  png_read_info(png, info);
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &state->width, &state->height, &depth, &colourType, &interlace, nullptr,
               nullptr);
  if (state->width > kMaxImageSide || state->height > kMaxImageSide ||
      int64_t{state->width} * state->height > kMaxImagePixels) {
    state->tooLarge = true;
    return false;
  }
  // Deflate packs at most about 1032 bytes into one, so data far shorter
  // than the image needs is refused before its memory is taken.
  const double rawBytes = (static_cast<double>(png_get_rowbytes(png, info)) + 1) * state->height;
  if (rawBytes > 1100.0 * static_cast<double>(state->size) + 65536) {
    png_error(png, "image data too short for the image's size");
  }
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  state->channels = png_get_channels(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes != size_t{state->width} * state->channels) png_error(png, "unexpected row layout");
  state->samples.resize(rowBytes * state->height);
  state->rows.resize(state->height);
  for (png_uint_32 y = 0; y < state->height; ++y) {
    state->rows[y] = state->samples.data() + rowBytes * y;
  }
  png_read_image(png, state->rows.data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

RasterImage DecodePng(const uint8_t* data, size_t size, const std::string& name) {
  PngDecode state;
  state.data = data;
  state.size = size;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw HostError(name + ": out of memory reading PNG");
  }
  const bool decoded = RunPngDecoder(png, info, &state);
  png_destroy_read_struct(&png, &info, nullptr);
  if (state.tooLarge) {
    throw HostError(name + ": PNG of " + std::to_string(state.width) + " x " +
                    std::to_string(state.height) + " pixels is too large");
  }
  if (!decoded) throw HostError(name + ": truncated or corrupt PNG (" + state.message + ")");
  // Transparent pixels show the paper: composite onto white.
  const bool colour = state.channels >= 3;
  const bool alpha = state.channels == 2 || state.channels == 4;
  RasterImage out(static_cast<int>(state.width), static_cast<int>(state.height),
                  colour ? PixelFormat::kRgb : PixelFormat::kGrey);
  if (!alpha) {
    out.pixels = std::move(state.samples);
    return out;
  }
  const int colours = state.channels - 1;
  const size_t pixels = size_t{state.width} * state.height;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* s = &state.samples[i * state.channels];
    const unsigned a = s[colours];
    for (int c = 0; c < colours; ++c) {
      out.pixels[i * colours + c] = static_cast<uint8_t>((s[c] * a + 255 * (255 - a) + 127) / 255);
    }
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
