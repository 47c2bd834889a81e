// Test images written through libpng's and libjpeg's full interfaces, so that
// every PNG colour type, depth and interlacing and every JPEG colour space can
// be produced in memory.
#pragma once

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace inkband::host::test_images {

using Bytes = std::vector<uint8_t>;

// A PNG from rows of already packed samples.
inline Bytes WritePng(int w, int h, int colourType, int depth, const std::vector<Bytes>& rows,
                      const std::vector<png_color>& palette = {}, const Bytes& transparency = {},
                      bool interlaced = false) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test image";
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t n) {
        auto* v = static_cast<Bytes*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth,
               colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!transparency.empty()) {
    png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
  }
  png_write_info(png, info);
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (const Bytes& row : rows) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The same from one buffer of h rows of equal length.
inline Bytes WritePackedPng(int w, int h, int colourType, int depth, const Bytes& packed,
                            bool interlaced = false, const std::vector<png_color>& palette = {},
                            const Bytes& transparency = {}) {
  const size_t rowBytes = packed.size() / static_cast<size_t>(h);
  std::vector<Bytes> rows;
  for (int y = 0; y < h; ++y) {
    const auto first =
        packed.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(y));
    rows.emplace_back(first, first + static_cast<std::ptrdiff_t>(rowBytes));
  }
  return WritePng(w, h, colourType, depth, rows, palette, transparency, interlaced);
}

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// A JPEG of h rows of w pixels of the given components; progressive with
// libjpeg's usual scans, or with the given scan script.
inline Bytes WriteJpeg(int w, int h, J_COLOR_SPACE space, int components, const Bytes& pixels,
                       bool progressive = false, const std::vector<jpeg_scan_info>& scans = {}) {
  jpeg_compress_struct info;
  JpegFailure errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegFailure*>(c->err)->jump, 1);
  };
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    ADD_FAILURE() << "libjpeg could not write the test image";
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 98, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  if (!scans.empty()) {
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(pixels.data()) +
                   size_t{info.next_scanline} * info.image_width * static_cast<size_t>(components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace inkband::host::test_images
