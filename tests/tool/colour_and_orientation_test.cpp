// Images shown as their files say: EXIF orientation, EXIF resolution, and
// colours converted to sRGB from an embedded profile or gamma.
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "base/host_error.h"
#include "image/colour_managed_rows.h"
#include "image/exif_tags.h"
#include "image/image_reader.h"
#include "image/oriented_rows.h"
#include "test_image_writers.h"

namespace inkband::host {
namespace {

using Bytes = std::vector<uint8_t>;
using test_images::ExifSegment;
using test_images::IccSegments;
using test_images::PngColour;
using test_images::SwappedPrimariesProfile;
using test_images::WriteJpeg;
using test_images::WritePng;

std::unique_ptr<ImageRows> Open(const Bytes& file, const std::string& name = "test") {
  return OpenImageRows(std::make_unique<InputBytes>(file.data(), file.size(), name));
}

TEST(Orientation, AllEightAsViewersShowThem) {
  // 3 x 2, grey:  1 2 3
  //               4 5 6
  RasterImage image(3, 2, PixelFormat::kGrey);
  image.pixels = {1, 2, 3, 4, 5, 6};
  struct Case {
    int orientation, width, height;
    Bytes pixels;
  } cases[] = {
      {1, 3, 2, {1, 2, 3, 4, 5, 6}}, {2, 3, 2, {3, 2, 1, 6, 5, 4}}, {3, 3, 2, {6, 5, 4, 3, 2, 1}},
      {4, 3, 2, {4, 5, 6, 1, 2, 3}}, {5, 2, 3, {1, 4, 2, 5, 3, 6}}, {6, 2, 3, {4, 1, 5, 2, 6, 3}},
      {7, 2, 3, {6, 3, 5, 2, 4, 1}}, {8, 2, 3, {3, 6, 2, 5, 1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    RasterRows source(image);
    std::unique_ptr<ImageRows> holder;
    ImageRows& shown = Orient(source, c.orientation, holder);
    EXPECT_EQ(shown.width(), c.width);
    EXPECT_EQ(shown.height(), c.height);
    EXPECT_EQ(ReadAllRows(shown).pixels, c.pixels);
  }
  // RGB pixels move whole.
  RasterImage rgb(2, 1, PixelFormat::kRgb);
  rgb.pixels = {1, 2, 3, 4, 5, 6};
  RasterRows source(rgb);
  OrientedRows turned(source, 6);
  EXPECT_EQ(ReadAllRows(turned).pixels, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(Orientation, TurningMoreThanTheWholeImageLimitIsRefusedBeforeReading) {
  // 16384 x 8192 RGB: 384 MB to hold whole.
  struct Huge final : ImageRows {
    Huge() { SetShape(16384, 8192, PixelFormat::kRgb); }
    const uint8_t* DecodeRow(int) override { throw HostError("read"); }
    const std::string& name() const noexcept override { return name_; }
    std::string name_ = "huge";
  } huge;
  try {
    OrientedRows turned(huge, 6);
    ADD_FAILURE() << "accepted";
  } catch (const HostError& e) {
    EXPECT_STREQ(e.what(),
                 "huge: image of 16384 x 8192 pixels needs 384 MB to turn as its EXIF "
                 "orientation 6 "
                 "says, more than the 256 MB limit for an image held whole");
  }
  OrientedRows mirrored(huge, 2);  // row by row: no limit
  EXPECT_EQ(mirrored.width(), 16384);
}

TEST(Orientation, TurningSwapsTheDensitiesWithTheSides) {
  struct Dense final : ImageRows {
    Dense() {
      SetShape(4, 2, PixelFormat::kGrey);
      SetDensity(100, 200);
    }
    const uint8_t* DecodeRow(int) override { return row; }
    const std::string& name() const noexcept override { return name_; }
    uint8_t row[4] = {};
    std::string name_ = "dense";
  } dense;
  OrientedRows turned(dense, 8);
  EXPECT_EQ(turned.width(), 2);
  EXPECT_EQ(turned.height(), 4);
  EXPECT_EQ(turned.densityX(), 200);
  EXPECT_EQ(turned.densityY(), 100);
  OrientedRows mirrored(dense, 2);
  EXPECT_EQ(mirrored.densityX(), 100);
}

TEST(Exif, OrientationAndResolutionFromEitherByteOrder) {
  const Bytes big = ExifSegment(6, 300).bytes;
  ExifFacts facts = ReadExif(big.data() + 6, big.size() - 6);
  EXPECT_EQ(facts.orientation, 6);
  EXPECT_DOUBLE_EQ(facts.densityX, 300);
  // The same, little-endian: every 16- and 32-bit field byte-swapped.
  const Bytes little = {'I',  'I',  42, 0, 8, 0, 0, 0, 2, 0, 0x12, 0x01,
                        3,    0,    1,  0, 0, 0, 8, 0, 0, 0,           // orientation 8
                        0x28, 0x01, 3,  0, 1, 0, 0, 0, 3, 0, 0,    0,  // centimetres
                        0,    0,    0,  0};
  facts = ReadExif(little.data(), little.size());
  EXPECT_EQ(facts.orientation, 8);
  EXPECT_EQ(facts.densityX, 0);  // a unit without a resolution
  // Malformed: cut short, an IFD beyond the end, orientation 9.
  for (size_t cut : {size_t{4}, size_t{12}, size_t{20}}) {
    EXPECT_EQ(ReadExif(big.data() + 6, cut).orientation, 1) << cut;
  }
  const Bytes far = {'M', 'M', 0, 42, 0x7f, 0xff, 0xff, 0xff};
  EXPECT_EQ(ReadExif(far.data(), far.size()).orientation, 1);
  const Bytes nine = ExifSegment(9).bytes;
  EXPECT_EQ(ReadExif(nine.data() + 6, nine.size() - 6).orientation, 1);
}

TEST(Exif, AJpegReportsItsOrientationAndDensity) {
  const Bytes jpeg =
      WriteJpeg(16, 8, JCS_GRAYSCALE, 1, Bytes(128, 0), false, {}, {ExifSegment(6, 240)});
  // libjpeg's writer states a JFIF density of 1:1 without unit: EXIF's counts.
  const auto rows = Open(jpeg);
  EXPECT_EQ(rows->orientation(), 6);
  EXPECT_DOUBLE_EQ(rows->densityX(), 240);
  EXPECT_DOUBLE_EQ(rows->densityY(), 240);
}

// The first pixel of an image after conversion to sRGB.
Bytes FirstPixel(ImageRows& source, const Bytes& fallback, std::vector<std::string>& warnings) {
  std::unique_ptr<ImageRows> holder;
  ImageRows& srgb = ToSrgb(source, "test", fallback, holder, warnings);
  const uint8_t* row = srgb.NextRow();
  return Bytes(row, row + Channels(srgb.format()));
}

TEST(ColourProfiles, EmbeddedProfilesAndGammaAreConvertedToSrgb) {
  // Pure red in a space whose red is sRGB's blue: ignoring the profile would
  // print red.
  const Bytes profile = SwappedPrimariesProfile();
  const Bytes large = SwappedPrimariesProfile(100000);  // several JPEG segments
  ASSERT_GT(large.size(), 65519u);
  const Bytes red = {255, 0, 0, 255, 0, 0};
  Bytes redBlock;  // 8 x 8 for JPEG
  for (int i = 0; i < 64; ++i) redBlock.insert(redBlock.end(), {255, 0, 0});
  struct Case {
    const char* name;
    Bytes file;
    Bytes fallback;
    Bytes want;
  } cases[] = {
      {"PNG iCCP",
       WritePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {red}, {}, {}, false, {profile, 0}),
       {},
       {0, 0, 255}},
      {"JPEG APP2",
       WriteJpeg(8, 8, JCS_RGB, 3, redBlock, false, {}, IccSegments(profile)),
       {},
       {0, 0, 255}},
      {"JPEG APP2 in several segments",
       WriteJpeg(8, 8, JCS_RGB, 3, redBlock, false, {}, IccSegments(large)),
       {},
       {0, 0, 255}},
      // Linear samples (gamma 1): half the light is sRGB 188, not 128.
      {"PNG gAMA 1.0",
       WritePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{128}}, {}, {}, false, {{}, 1.0}),
       {},
       {188}},
      {"PNG gAMA of sRGB is left alone",
       WritePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{128}}, {}, {}, false, {{}, 1 / 2.2}),
       {},
       {128}},
      {"untagged with --input-profile",
       WritePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {red}),
       profile,
       {0, 0, 255}},
      {"untagged without", WritePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {red}), {}, {255, 0, 0}},
      {"the image's own profile comes first",
       WritePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {{0, 0, 255, 0, 0, 255}}, {}, {}, false, {profile, 0}),
       SwappedPrimariesProfile(),
       {255, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> warnings;
    const auto rows = Open(c.file);
    const Bytes got = FirstPixel(*rows, c.fallback, warnings);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 2) << i;
    EXPECT_EQ(warnings, std::vector<std::string>{});
  }
}

TEST(ColourProfiles, UnusableProfilesLeaveSrgbWithAWarning) {
  const Bytes profile = SwappedPrimariesProfile(100000);
  std::vector<test_images::JpegMarker> partial = IccSegments(profile);
  partial.pop_back();  // the last of its segments missing
  Bytes junk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
  junk.insert(junk.end(), 200, 0x5a);
  Bytes grey = Bytes(64, 90);
  struct Case {
    const char* name;
    Bytes file;
    const char* warning;
  } cases[] = {
      {"segments missing", WriteJpeg(8, 8, JCS_GRAYSCALE, 1, grey, false, {}, partial),
       "test: its ICC profile lacks segment 4 of 4; printed as sRGB"},
      {"not a profile", WriteJpeg(8, 8, JCS_GRAYSCALE, 1, grey, false, {}, {{JPEG_APP0 + 2, junk}}),
       "test: its colour profile cannot be read"},
      {"an RGB profile on grey samples",
       WriteJpeg(8, 8, JCS_GRAYSCALE, 1, grey, false, {}, IccSegments(SwappedPrimariesProfile())),
       "test: its colour profile is for RGB samples, the image's are grey; printed as sRGB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> warnings;
    const auto rows = Open(c.file);
    const Bytes got = FirstPixel(*rows, {}, warnings);
    EXPECT_NEAR(got.at(0), 90, 2);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
  }
  // libpng drops a PNG's broken profile itself; its warning is kept.
  Bytes png = WritePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{90}});
  Bytes chunk = {'i', 'C', 'C', 'P', 'b', 'a', 'd', 0, 0};
  Bytes junk300(300, 'Z'), deflated(400);
  uLongf size = deflated.size();
  ASSERT_EQ(compress(deflated.data(), &size, junk300.data(), junk300.size()), Z_OK);
  chunk.insert(chunk.end(), deflated.begin(), deflated.begin() + static_cast<std::ptrdiff_t>(size));
  Bytes framed;
  const auto length = static_cast<uint32_t>(chunk.size() - 4);
  const auto crc = static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size())));
  for (int i = 0; i < 4; ++i) framed.push_back(static_cast<uint8_t>(length >> (24 - 8 * i)));
  framed.insert(framed.end(), chunk.begin(), chunk.end());
  for (int i = 0; i < 4; ++i) framed.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
  png.insert(png.begin() + 33, framed.begin(), framed.end());
  const auto rows = Open(png);
  ASSERT_EQ(rows->warnings().size(), 1u);
  EXPECT_EQ(rows->warnings()[0],
            "test: its colour profile cannot be used (iCCP: too short); printed as sRGB");
  std::vector<std::string> warnings;
  EXPECT_EQ(FirstPixel(*rows, {}, warnings), Bytes{90});
  EXPECT_THROW(CheckProfile(Bytes(100, 1), "junk.icc"), HostError);
  EXPECT_NO_THROW(CheckProfile(SwappedPrimariesProfile(), "swapped.icc"));
}

}  // namespace
}  // namespace inkband::host
