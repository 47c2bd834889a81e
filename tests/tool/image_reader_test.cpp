// The image readers: every PNG colour type and depth, JPEG grey/RGB/CMYK,
// the Netpbm family; and the refusals of damaged or foreign files.
#include "image/image_reader.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "base/host_error.h"
#include "image/image_png.h"
#include "image/image_pnm.h"
#include "test_image_writers.h"

namespace inkband::host {
namespace {

using test_images::WriteJpeg;
using test_images::WritePackedPng;
using test_images::WritePng;

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Decoded {
  int width, height;
  PixelFormat format;
  Bytes pixels;
};

void ExpectImage(const Bytes& file, const Decoded& want, int tolerance, const char* name) {
  SCOPED_TRACE(name);
  RasterImage got;
  try {
    got = DecodeImage(file.data(), file.size(), name);
  } catch (const HostError& e) {
    FAIL() << e.what();
  }
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  EXPECT_EQ(got.format, want.format);
  ASSERT_EQ(got.pixels.size(), want.pixels.size());
  for (size_t i = 0; i < want.pixels.size(); ++i) {
    EXPECT_NEAR(got.pixels[i], want.pixels[i], tolerance) << "sample " << i;
  }
}

TEST(PngReader, EveryColourTypeAndDepthGivesEightBitRows) {
  using F = PixelFormat;
  const png_color red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  ExpectImage(WritePng(3, 1, PNG_COLOR_TYPE_GRAY, 8, {{0, 128, 255}}),
              {3, 1, F::kGrey, {0, 128, 255}}, 0, "grey 8");
  ExpectImage(WritePng(10, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xA0, 0x40}}),
              {10, 1, F::kGrey, {255, 0, 255, 0, 0, 0, 0, 0, 0, 255}}, 0, "grey 1");
  ExpectImage(WritePng(3, 1, PNG_COLOR_TYPE_GRAY, 2, {{0x1B}}), {3, 1, F::kGrey, {0, 85, 170}}, 0,
              "grey 2");
  ExpectImage(WritePng(3, 1, PNG_COLOR_TYPE_GRAY, 16, {{0, 0, 0x80, 0x80, 0xff, 0xff}}),
              {3, 1, F::kGrey, {0, 128, 255}}, 1, "grey 16");
  ExpectImage(WritePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {{10, 20, 30, 200, 150, 100}}),
              {2, 1, F::kRgb, {10, 20, 30, 200, 150, 100}}, 0, "RGB 8");
  ExpectImage(WritePng(1, 2, PNG_COLOR_TYPE_RGB, 16,
                       {{0x10, 0x10, 0x20, 0x20, 0xf0, 0xf0}, {0, 0, 0, 0, 0xff, 0xff}}),
              {1, 2, F::kRgb, {16, 32, 240, 0, 0, 255}}, 1, "RGB 16");
  ExpectImage(WritePng(2, 1, PNG_COLOR_TYPE_RGBA, 8, {{255, 0, 0, 255, 0, 0, 255, 0}}),
              {2, 1, F::kRgb, {255, 0, 0, 255, 255, 255}}, 0, "RGBA: transparent shows paper");
  ExpectImage(WritePng(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{0, 255, 0, 0}}),
              {2, 1, F::kGrey, {0, 255}}, 0, "grey+alpha");
  ExpectImage(WritePng(3, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x01, 0x20}}, {red, green, blue}),
              {3, 1, F::kRgb, {255, 0, 0, 0, 255, 0, 0, 0, 255}}, 0, "palette 4");
  std::vector<Bytes> rows;
  Bytes pixels;
  for (int y = 0; y < 9; ++y) {
    rows.push_back({});
    for (int x = 0; x < 7; ++x) {
      rows.back().insert(rows.back().end(), {uint8_t(x * 30), uint8_t(y * 25), uint8_t(x + y)});
    }
    pixels.insert(pixels.end(), rows.back().begin(), rows.back().end());
  }
  ExpectImage(WritePng(7, 9, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}, true), {7, 9, F::kRgb, pixels}, 0,
              "interlaced RGB");
  ExpectImage(WritePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}, {red, blue}, {0}),
              {2, 1, F::kRgb, {255, 255, 255, 0, 0, 255}}, 0, "palette with transparency");
}

TEST(JpegReader, GreyRgbAndAdobeCmyk) {
  ExpectImage(WriteJpeg(8, 8, JCS_GRAYSCALE, 1, Bytes(64, 90)),
              {8, 8, PixelFormat::kGrey, Bytes(64, 90)}, 2, "grey JPEG");
  Bytes rgb;
  for (int i = 0; i < 64; ++i) rgb.insert(rgb.end(), {200, 40, 90});
  ExpectImage(WriteJpeg(8, 8, JCS_RGB, 3, rgb), {8, 8, PixelFormat::kRgb, rgb}, 4, "RGB JPEG");
  // Adobe CMYK JPEGs store 255 for no ink; the reader hands out ink amounts.
  Bytes stored, ink;
  for (int i = 0; i < 64; ++i) {
    stored.insert(stored.end(), {255 - 30, 255 - 0, 255 - 200, 255 - 60});
    ink.insert(ink.end(), {30, 0, 200, 60});
  }
  ExpectImage(WriteJpeg(8, 8, JCS_CMYK, 4, stored), {8, 8, PixelFormat::kCmyk, ink}, 3,
              "CMYK JPEG");
}

TEST(JpegReader, JfifDensityInDotsPerInchOrCentimetre) {
  const Bytes jpeg = WriteJpeg(8, 8, JCS_GRAYSCALE, 1, Bytes(64, 0));
  ASSERT_EQ(std::memcmp(jpeg.data() + 6, "JFIF", 5), 0);
  struct Case {
    uint8_t unit;
    uint16_t x, y;
    double wantX, wantY;
  } cases[] = {{1, 300, 150, 300, 150}, {2, 100, 100, 254, 254}, {0, 1, 2, 0, 0}};
  for (const Case& c : cases) {
    Bytes file = jpeg;
    file[13] = c.unit;  // units, then the two densities, after "JFIF\0" and the version
    file[14] = static_cast<uint8_t>(c.x >> 8);
    file[15] = static_cast<uint8_t>(c.x);
    file[16] = static_cast<uint8_t>(c.y >> 8);
    file[17] = static_cast<uint8_t>(c.y);
    const auto rows = OpenImageRows(std::make_unique<InputBytes>(file.data(), file.size(), "d"));
    EXPECT_DOUBLE_EQ(rows->densityX(), c.wantX) << int{c.unit};
    EXPECT_DOUBLE_EQ(rows->densityY(), c.wantY) << int{c.unit};
  }
}

TEST(PnmReader, PlainRawAndPam) {
  using F = PixelFormat;
  ExpectImage(Text("P1\n# a comment\n3 2\n1 0 1\n0 1 0\n"),
              {3, 2, F::kGrey, {0, 255, 0, 255, 0, 255}}, 0, "P1");
  ExpectImage(Text("P1 3 1 101"), {3, 1, F::kGrey, {0, 255, 0}}, 0, "P1 digits without spaces");
  ExpectImage(Text("P2 2 1 15 0 15"), {2, 1, F::kGrey, {0, 255}}, 0, "P2 maxval 15");
  ExpectImage(Text("P3 1 1 255 1 2 3"), {1, 1, F::kRgb, {1, 2, 3}}, 0, "P3");
  Bytes p4 = Text("P4\n10 1\n");
  p4.insert(p4.end(), {0x80, 0x40});
  ExpectImage(p4, {10, 1, F::kGrey, {0, 255, 255, 255, 255, 255, 255, 255, 255, 0}}, 0, "P4");
  // Every byte value, eight pixels at a time, and a partial byte at the end.
  Bytes wide = Text("P4\n2051 1\n");
  std::vector<uint8_t> pixels;
  for (int x = 0; x < 2051; ++x) {
    const int byte = x / 8 % 256;
    pixels.push_back((byte >> (7 - x % 8)) & 1 ? 0 : 255);
    if (x % 8 == 0) wide.push_back(static_cast<uint8_t>(byte));
  }
  ExpectImage(wide, {2051, 1, F::kGrey, pixels}, 0, "P4 wide");
  Bytes p5 = Text("P5 2 1 65535\n");
  p5.insert(p5.end(), {0x00, 0x00, 0xff, 0xff});
  ExpectImage(p5, {2, 1, F::kGrey, {0, 255}}, 0, "P5 sixteen bits");
  Bytes p6 = Text("P6 1 1 255\n");
  p6.insert(p6.end(), {9, 8, 7});
  ExpectImage(p6, {1, 1, F::kRgb, {9, 8, 7}}, 0, "P6");
  Bytes cmyk = Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n");
  cmyk.insert(cmyk.end(), {1, 2, 3, 4});
  ExpectImage(cmyk, {1, 1, F::kCmyk, {1, 2, 3, 4}}, 0, "PAM CMYK");
  // Without TUPLTYPE the depth says what the samples are.
  ExpectImage(Text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n\x10\x20"),
              {2, 1, F::kGrey, {0x10, 0x20}}, 0, "PAM depth 1");
  ExpectImage(Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nENDHDR\n\x10\x80"),
              {1, 1, F::kGrey, {135}}, 0, "PAM depth 2: grey and opacity");
  ExpectImage(Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\nabc"),
              {1, 1, F::kRgb, {'a', 'b', 'c'}}, 0, "PAM depth 3");
  ExpectImage(Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nENDHDR\nabc\xff"),
              {1, 1, F::kRgb, {'a', 'b', 'c'}}, 0, "PAM depth 4: RGB and opacity");
  Bytes rgba = Text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
  rgba.insert(rgba.end(), {0, 0, 0, 255, 0, 0, 0, 0});
  ExpectImage(rgba, {2, 1, F::kRgb, {0, 0, 0, 255, 255, 255}}, 0, "PAM RGB_ALPHA");
}

TEST(ImageWriters, PngAndPnmReadBackUnchanged) {
  RasterImage grey(5, 3, PixelFormat::kGrey), rgb(4, 2, PixelFormat::kRgb),
      cmyk(3, 2, PixelFormat::kCmyk);
  for (RasterImage* image : {&grey, &rgb, &cmyk}) {
    for (size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = uint8_t(i * 29 + 7);
    const Bytes pnm = EncodePnm(*image);
    const RasterImage back = DecodeImage(pnm.data(), pnm.size(), "pnm");
    EXPECT_EQ(back.pixels, image->pixels);
    EXPECT_EQ(back.format, image->format);
    if (image->format == PixelFormat::kCmyk) continue;
    const Bytes png = EncodePng(*image);
    EXPECT_EQ(DecodeImage(png.data(), png.size(), "png").pixels, image->pixels);
  }
}

TEST(ImageReaders, DamagedAndForeignFilesAreRefusedNamingFileAndProblem) {
  const Bytes png = WritePng(4, 4, PNG_COLOR_TYPE_GRAY, 8, std::vector<Bytes>(4, Bytes(4, 7)));
  Bytes badCrc = png;
  badCrc[30] ^= 0xff;  // inside IHDR: its CRC no longer matches
  Bytes rgb(16 * 16 * 3, 128);
  const Bytes jpeg = WriteJpeg(16, 16, JCS_RGB, 3, rgb);
  Bytes corruptJpeg = jpeg;
  for (size_t i = jpeg.size() / 2; i < jpeg.size() - 2; ++i) corruptJpeg[i] = 0xff;
  // The same file with other dimensions in its header (and a repaired CRC).
  auto withSize = [&png](uint32_t width, uint32_t height) {
    Bytes out = png;
    for (size_t i = 0; i < 4; ++i) {
      out[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
      out[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(0, out.data() + 12, 17));
    for (size_t i = 0; i < 4; ++i) out[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return out;
  };
  // The headers of a 12-bit JPEG (8 x 8, one component: SOF1 of precision
  // 12) and of an 8-bit one 65535 pixels wide, more than libjpeg's 65500;
  // both valid, neither readable here.
  const Bytes twelveBit = {0xff, 0xd8, 0xff, 0xc1, 0, 11, 12, 0, 8, 0,  8, 1,    1,   0x11,
                           0,    0xff, 0xda, 0,    8, 1,  1,  0, 0, 63, 0, 0xff, 0xd9};
  const Bytes tooWideJpeg = {0xff, 0xd8, 0xff, 0xc0, 0, 11, 8, 0, 8, 0xff, 0xff, 1,    1,   0x11,
                             0,    0xff, 0xda, 0,    8, 1,  1, 0, 0, 63,   0,    0xff, 0xd9};
  // A grey 8 x 8 JPEG of 127 scans: DC, then every AC coefficient on its own
  // at half precision and once more refined.
  std::vector<jpeg_scan_info> script = {{1, {0}, 0, 0, 0, 0}};
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 1; k < 64; ++k) script.push_back({1, {0}, k, k, pass, 1 - pass});
  }
  const Bytes manyScans = WriteJpeg(8, 8, JCS_GRAYSCALE, 1, Bytes(64, 77), true, script);
  // A 1 x 1 PNG whose tEXt chunk declares 2^31 - 1 bytes and ends after 2:
  // 43 bytes in all.
  const Bytes bigText = [&] {
    Bytes out(png.begin(), png.begin() + 33);  // signature and IHDR
    out[19] = out[23] = 1;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, out.data() + 12, 17));
    for (size_t i = 0; i < 4; ++i) out[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    out.insert(out.end(), {0x7f, 0xff, 0xff, 0xff, 't', 'E', 'X', 't', 'a', 'b'});
    return out;
  }();
  // A 16 x 16 progressive RGB JPEG whose frame header claims another size.
  const Bytes progressive = WriteJpeg(16, 16, JCS_RGB, 3, rgb, true);
  auto withJpegSize = [](Bytes file, int width, int height) {
    for (size_t i = 2; i + 9 < file.size(); ++i) {
      if (file[i] == 0xff && file[i + 1] == 0xc2) {
        file[i + 5] = static_cast<uint8_t>(height >> 8);
        file[i + 6] = static_cast<uint8_t>(height);
        file[i + 7] = static_cast<uint8_t>(width >> 8);
        file[i + 8] = static_cast<uint8_t>(width);
        return file;
      }
    }
    ADD_FAILURE() << "no progressive frame header";
    return file;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    const char* problem;
  } cases[] = {
      {"empty.png", {}, "empty file"},
      {"text.png", Text("hello, world\n"), "unsupported image format"},
      {"anim.gif", Text("GIF89a\x01\x00\x01\x00"), "unsupported image format GIF"},
      {"cut.png", Bytes(png.data(), png.data() + png.size() / 2), "truncated or corrupt PNG"},
      {"crc.png", badCrc, "corrupt PNG"},
      {"huge.png", withSize(70000, 4), "PNG of 70000 x 4 pixels is too large"},
      // Beyond libpng's own limits too: the size is the one declared.
      {"square.png", withSize(100000, 100000), "PNG of 100000 x 100000 pixels is too large"},
      {"tall.png", withSize(1, 2147483647), "PNG of 1 x 2147483647 pixels is too large"},
      {"long.png", withSize(2147483647, 1), "PNG of 2147483647 x 1 pixels is too large"},
      {"claims.png", withSize(60000, 2000), "image data too short"},
      {"cut.jpg", Bytes(jpeg.data(), jpeg.data() + jpeg.size() / 2), "truncated or corrupt JPEG"},
      {"corrupt.jpg", corruptJpeg, "truncated or corrupt JPEG"},
      {"header.jpg", Bytes(jpeg.begin(), jpeg.begin() + 20), "truncated or corrupt JPEG"},
      {"cut.pgm", Text("P5 4 4 255\nabc"), "truncated pixel data"},
      {"maxval.pgm", Text("P5 1 1 0\n\x01"), "maxval 0"},
      {"above.pgm", Text("P2 1 1 10 11"), "above maxval"},
      {"giant.pgm", Text("P5 65535 65535 255\n"), "truncated pixel data"},
      {"wider.pgm", Text("P5 65536 1 255\n"), "width out of range"},
      {"noheader.ppm", Text("P6 12"), "truncated header"},
      {"tuple.pam", Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE HSV\nENDHDR\nabc"),
       "unsupported PAM tuple type"},
      {"open.pam", Text("P7\nWIDTH 1\nHEIGHT 1\n"), "no ENDHDR"},
      {"deep.pam", Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\nabcde"),
       "unsupported PAM of depth 5"},
      // Header bounds: a 5000-byte PAM line, a 5000-byte comment, 70000 blank
      // PAM lines.
      {"line.pam", Text("P7\nWIDTH " + std::string(5000, '1') + "\n"),
       "PAM header line longer than 4096 bytes"},
      {"comment.pgm", Text("P5\n#" + std::string(5000, 'x') + "\n1 1 255\n\x01"),
       "header comment longer than 4096 bytes"},
      {"blank.pam", Text("P7\n" + std::string(70000, '\n')), "header longer than 65536 bytes"},
      {"twelve.jpg", twelveBit, "unsupported JPEG (Unsupported JPEG data precision 12)"},
      {"wide.jpg", tooWideJpeg, "unsupported JPEG"},
      {"scans.jpg", manyScans, "JPEG has more than 100 scans"},
      {"bigtext.png", bigText, "PNG chunk tEXt declares 2147483647 bytes, more than the 8 MB"},
      {"progressive.jpg", withJpegSize(progressive, 11000, 11000),
       "progressive JPEG of 11000 x 11000 pixels needs 347 MB to decode, more than the 256 MB"},
  };
  for (const Case& c : cases) {
    try {
      DecodeImage(c.bytes.data(), c.bytes.size(), c.name);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const HostError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(std::string(c.name) + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.problem), std::string::npos) << c.name << ": " << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

// Rows are read one at a time, so an image of any area within the sides is
// opened (the print command then scales or refuses it for the paper).
TEST(ImageReaders, ImagesOfAnyAreaOpenWithTheirSize) {
  Bytes jpeg = WriteJpeg(16, 16, JCS_GRAYSCALE, 1, Bytes(256, 100));
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {  // the baseline frame: claim 16384 x 12288
      jpeg[i + 5] = 12288 >> 8;
      jpeg[i + 6] = 0;
      jpeg[i + 7] = 16384 >> 8;
      jpeg[i + 8] = 0;
      break;
    }
  }
  Bytes png = test_images::PngHeader(16384, 12288, 0, 0);
  test_images::Chunk(png, "IDAT", test_images::ZlibZeros(uint64_t{12288} * 16385));
  test_images::Chunk(png, "IEND", {});
  Bytes pbm = Text("P4 16384 12288\n");
  pbm.resize(pbm.size() + 16384 / 8 * 12288);
  for (const auto& [name, file] :
       {std::pair{"big.jpg", &jpeg}, std::pair{"big.png", &png}, std::pair{"big.pbm", &pbm}}) {
    SCOPED_TRACE(name);
    try {
      const auto rows =
          OpenImageRows(std::make_unique<InputBytes>(file->data(), file->size(), name));
      EXPECT_EQ(rows->width(), 16384);
      EXPECT_EQ(rows->height(), 12288);
      EXPECT_FALSE(rows->decodesWhole());
    } catch (const HostError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// A black grey PNG whose image data, `bytes` long as its rows need, goes on
// with 64 MB of zeros.
Bytes DataAfterTheLastRow(uint32_t width, uint32_t height, bool interlaced, uint64_t bytes) {
  Bytes png = test_images::PngHeader(width, height, 0, interlaced ? 1 : 0);
  test_images::Chunk(png, "IDAT", test_images::ZlibZeros(bytes + (uint64_t{64} << 20)));
  test_images::Chunk(png, "IEND", {});
  return png;
}

// What reading passes over is reported once the rows are read: pixels whose
// palette index lies beyond the palette, and image data after the last row
// (which is not inflated).
TEST(ImageReaders, WhatRowsPassOverIsAWarningAfterTheLastRow) {
  const std::vector<png_color> two = {{255, 0, 0}, {0, 255, 0}};
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::string> warnings;
    Bytes firstPixel;
  } cases[] = {
      {"in.png", WritePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{1, 0}}, two), {}, {0, 255, 0}},
      {"index.png",
       [] {  // put together by hand: libpng refuses to write such an index
         Bytes png = test_images::PngHeader(3, 1, PNG_COLOR_TYPE_PALETTE, 0);
         test_images::Chunk(png, "PLTE", {255, 0, 0, 0, 255, 0});
         const Bytes raw = {0, 7, 1, 0};  // filter byte, three indices
         uLongf size = compressBound(raw.size());
         Bytes data(size);
         compress(data.data(), &size, raw.data(), raw.size());
         data.resize(size);
         test_images::Chunk(png, "IDAT", data);
         test_images::Chunk(png, "IEND", {});
         return png;
       }(),
       {"index.png: pixels use palette index 7 of a palette of 2 colours; they print black"},
       {0, 0, 0}},
      {"packed.png",
       WritePng(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x3f}}, two),
       {"packed.png: pixels use palette index 15 of a palette of 2 colours; they print black"},
       {0, 0, 0}},
      {"after.png",
       DataAfterTheLastRow(2, 2, false, 6),
       {"after.png: image data after the last row is ignored (more than 64 KB follow it)"},
       {0}},
      // 5 x 3 interlaced: 22 bytes in passes 1, 2, 4, 5, 6 and 7 (3 has no rows).
      {"passes.png",
       DataAfterTheLastRow(5, 3, true, 22),
       {"passes.png: image data after the last row is ignored (more than 64 KB follow it)"},
       Bytes(15, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const auto rows =
          OpenImageRows(std::make_unique<InputBytes>(c.file.data(), c.file.size(), c.name));
      EXPECT_EQ(rows->warnings(), std::vector<std::string>{});
      const RasterImage image = ReadAllRows(*rows);
      EXPECT_EQ(rows->warnings(), c.warnings);
      EXPECT_EQ(Bytes(image.pixels.begin(),
                      image.pixels.begin() + static_cast<ptrdiff_t>(c.firstPixel.size())),
                c.firstPixel);
    } catch (const HostError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(ImageReaders, FilesThatCannotBeReadNameThemselves) {
  try {
    ReadImageFile("/nonexistent/picture.png");
    ADD_FAILURE() << "a missing file was read";
  } catch (const HostError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent/picture.png: cannot open (No such file or directory)");
  }
}

}  // namespace
}  // namespace inkband::host
