// Test images written through libpng's and libjpeg's full interfaces, so that
// every PNG colour type, depth and interlacing and every JPEG colour space can
// be produced in memory.
#pragma once

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace inkband::host::test_images {

using Bytes = std::vector<uint8_t>;

// Colour chunks for a test PNG.
struct PngColour {
  Bytes iccProfile;  // iCCP, written as it is (libpng may drop what it finds broken)
  double gamma = 0;  // gAMA when > 0
};

// A PNG from rows of already packed samples.
inline Bytes WritePng(int w, int h, int colourType, int depth, const std::vector<Bytes>& rows,
                      const std::vector<png_color>& palette = {}, const Bytes& transparency = {},
                      bool interlaced = false, const PngColour& colour = {}) {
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
  if (!colour.iccProfile.empty()) {
    png_set_iCCP(png, info, "test", PNG_COMPRESSION_TYPE_BASE, colour.iccProfile.data(),
                 static_cast<png_uint_32>(colour.iccProfile.size()));
  }
  if (colour.gamma > 0) png_set_gAMA(png, info, colour.gamma);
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

// A marker segment for a test JPEG: its code (JPEG_APP0 + n) and its bytes.
struct JpegMarker {
  int code;
  Bytes bytes;
};

// A JPEG of h rows of w pixels of the given components; progressive with
// libjpeg's usual scans, or with the given scan script; with markers after
// the JFIF header.
inline Bytes WriteJpeg(int w, int h, J_COLOR_SPACE space, int components, const Bytes& pixels,
                       bool progressive = false, const std::vector<jpeg_scan_info>& scans = {},
                       const std::vector<JpegMarker>& markers = {}) {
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
  for (const JpegMarker& m : markers) {
    jpeg_write_marker(&info, m.code, m.bytes.data(), static_cast<unsigned>(m.bytes.size()));
  }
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

// APP2 segments carrying an ICC profile, split the way JPEG writers do: a
// segment holds at most 65519 bytes of profile after its "ICC_PROFILE" tag
// and sequence numbers.
inline std::vector<JpegMarker> IccSegments(const Bytes& profile) {
  const size_t step = 65519;
  const size_t count = (profile.size() + step - 1) / step;
  std::vector<JpegMarker> out;
  for (size_t i = 0; i < count; ++i) {
    Bytes segment = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    segment.push_back(static_cast<uint8_t>(i + 1));
    segment.push_back(static_cast<uint8_t>(count));
    const size_t end = std::min(profile.size(), (i + 1) * step);
    segment.insert(segment.end(), profile.begin() + static_cast<std::ptrdiff_t>(i * step),
                   profile.begin() + static_cast<std::ptrdiff_t>(end));
    out.push_back({JPEG_APP0 + 2, segment});
  }
  return out;
}

// An RGB profile made with LittleCMS whose red and blue primaries are sRGB's
// blue and red, with sRGB's white and tone curve: its (255, 0, 0) is sRGB's
// (0, 0, 255). paddingBytes of description make it larger, to need several
// JPEG segments.
inline Bytes SwappedPrimariesProfile(size_t paddingBytes = 0) {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.15, 0.06, 1.0}, {0.30, 0.60, 1.0}, {0.64, 0.33, 1.0}};
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  if (paddingBytes > 0) {
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", std::string(paddingBytes, 'x').c_str());
    cmsWriteTag(profile, cmsSigCopyrightTag, text);
    cmsMLUfree(text);
  }
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes out(size);
  cmsSaveProfileToMem(profile, out.data(), &size);
  cmsCloseProfile(profile);
  return out;
}

// EXIF APP1 data: big-endian TIFF with IFD0 holding an orientation and, when
// density > 0, X and Y resolutions in pixels per inch.
inline JpegMarker ExifSegment(int orientation, unsigned density = 0) {
  Bytes b = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
  auto u16 = [&b](unsigned v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  };
  auto u32 = [&](unsigned v) {
    u16(v >> 16);
    u16(v & 0xffff);
  };
  const unsigned entries = density > 0 ? 4 : 1;
  u16(entries);
  const unsigned rationals = 8 + 2 + entries * 12 + 4;  // after IFD0 and its next-IFD link
  u16(0x0112), u16(3), u32(1), u16(static_cast<unsigned>(orientation)), u16(0);
  if (density > 0) {
    u16(0x011a), u16(5), u32(1), u32(rationals);
    u16(0x011b), u16(5), u32(1), u32(rationals + 8);
    u16(0x0128), u16(3), u32(1), u16(2), u16(0);
  }
  u32(0);
  if (density > 0) u32(density), u32(1), u32(density), u32(1);
  return {JPEG_APP0 + 1, b};
}

// PNG files put together chunk by chunk, for what libpng would not write.
inline void BigEndian32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (24 - 8 * i)));
}

inline void Chunk(Bytes& png, const char* type, const Bytes& data) {
  BigEndian32(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  BigEndian32(
      png, static_cast<uint32_t>(crc32(0, png.data() + start, 4 + static_cast<uInt>(data.size()))));
}

// The signature and an 8-bit IHDR.
inline Bytes PngHeader(uint32_t width, uint32_t height, uint8_t colourType, uint8_t interlace) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  BigEndian32(ihdr, width);
  BigEndian32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, colourType, 0, 0, interlace});
  Chunk(png, "IHDR", ihdr);
  return png;
}

// A zlib stream that inflates to count zero bytes, written bit by bit rather
// than deflated (which would take seconds for gigabytes): one fixed-Huffman
// block of a literal zero, then copies of 258 bytes at distance 1, 13 bits
// each, then literals for the rest.
inline Bytes ZlibZeros(uint64_t count) {
  Bytes out = {0x78, 0x01};
  uint32_t bits = 0;
  int held = 0;
  const auto put = [&](uint32_t value, int n) {  // n bits, least significant first
    bits |= value << held;
    for (held += n; held >= 8; held -= 8, bits >>= 8) out.push_back(static_cast<uint8_t>(bits));
  };
  const auto code = [&](uint32_t value, int n) {  // a Huffman code, most significant first
    for (int i = n - 1; i >= 0; --i) put((value >> i) & 1, 1);
  };
  put(1, 1);  // the last block
  put(1, 2);  // fixed codes
  uint64_t left = count;
  if (left > 0) {
    code(0x30, 8);  // literal 0
    --left;
  }
  for (; left >= 258; left -= 258) {
    code(0xc5, 8);  // length 258
    code(0, 5);     // distance 1
  }
  for (; left > 0; --left) code(0x30, 8);
  code(0, 7);  // end of block
  if (held > 0) put(0, 8 - held);
  // Adler-32 of zeros: the sum stays 1, the sum of sums is the count.
  BigEndian32(out, static_cast<uint32_t>(count % 65521) << 16 | 1);
  return out;
}

}  // namespace inkband::host::test_images
