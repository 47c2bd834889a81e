// Where an image lands on the sheet: one dot per pixel, its own density, a
// density given, fitted, cropped, an image that is the sheet, and the
// refusals.
#include "print/image_placement.h"

#include <gtest/gtest.h>

#include "base/host_error.h"

namespace inkband::host {
namespace {

PlacementRequest Request(int width, int height, ImageScale scale) {
  PlacementRequest r;
  r.name = "photo.png";
  r.width = width;
  r.height = height;
  r.scale = scale;
  r.printerDpi = 600;
  r.area = {150, 150, 4661, 6716};  // A4 at 600 dpi
  r.paper = "A4 (210 x 297 mm)";
  return r;
}

TEST(ImagePlacement, EachScaleGivesTheDotsItSays) {
  struct Case {
    const char* name;
    PlacementRequest request;
    // scaled 0: not scaled; width 0: refused
    int scaledWidth, scaledHeight, width, height;
  };
  PlacementRequest natural = Request(300, 200, ImageScale::kNatural);
  natural.densityX = 300;  // 1 x 2/3 in
  natural.densityY = 150;  // 1 x 4/3 in: the pixels are twice as tall
  PlacementRequest given = Request(1000, 500, ImageScale::kGiven);
  given.givenDensity = 72;
  PlacementRequest cropped = Request(5000, 7000, ImageScale::kOneDotPerPixel);
  cropped.crop = true;
  PlacementRequest scaledThenCropped = given;
  scaledThenCropped.crop = true;
  scaledThenCropped.givenDensity = 100;  // 6000 x 3000 dots
  const Case cases[] = {
      {"one dot per pixel", Request(4661, 6716, ImageScale::kOneDotPerPixel), 0, 0, 4661, 6716},
      {"natural density, not square", natural, 600, 800, 600, 800},
      {"a density given", given, 8333, 4167, 0, 0},
      {"fit enlarges to the narrower side", Request(100, 50, ImageScale::kFit), 4661, 2331, 4661,
       2331},
      {"fit shrinks a tall image", Request(1000, 20000, ImageScale::kFit), 336, 6716, 336, 6716},
      {"crop keeps the top left", cropped, 0, 0, 4661, 6716},
      {"scaled, then cropped", scaledThenCropped, 6000, 3000, 4661, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.width == 0) {
      EXPECT_THROW(PlaceImage(c.request), HostError);
      continue;
    }
    const Placement p = PlaceImage(c.request);
    EXPECT_EQ(p.scaledWidth, c.scaledWidth);
    EXPECT_EQ(p.scaledHeight, c.scaledHeight);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
  }
}

// An image the size of the sheet (4961 x 7016 dots for A4 at 600 dpi from
// millimetres, 4958 x 7017 from Ghostscript's 595 x 842 points) is the
// sheet: the printed part starts at the printable area's corner. A
// landscape one is turned first; --fit still fits; a size further off is
// an ordinary image.
TEST(ImagePlacement, AnImageTheSizeOfTheSheetIsTheSheet) {
  struct Case {
    const char* name;
    PlacementRequest request;
    bool sheet, turned;
    int scaledWidth, width, height;  // scaled 0: not scaled
  };
  auto sheetRequest = [](int width, int height, ImageScale scale) {
    PlacementRequest r = Request(width, height, scale);
    r.sheetWidth = 4961;
    r.sheetHeight = 7016;
    return r;
  };
  PlacementRequest jpeg = sheetRequest(1653, 2339, ImageScale::kGiven);
  jpeg.givenDensity = 200;  // 4959 x 7017 dots
  PlacementRequest small = sheetRequest(827, 1170, ImageScale::kGiven);
  small.givenDensity = 100;  // 4962 x 7020: six dots a pixel
  PlacementRequest cropped = sheetRequest(4958, 7017, ImageScale::kOneDotPerPixel);
  cropped.crop = true;
  const Case cases[] = {
      {"Ghostscript's A4", sheetRequest(4958, 7017, ImageScale::kOneDotPerPixel), true, false, 0,
       4661, 6716},
      {"A4 from millimetres", sheetRequest(4961, 7016, ImageScale::kOneDotPerPixel), true, false, 0,
       4661, 6716},
      {"landscape A4", sheetRequest(7017, 4958, ImageScale::kOneDotPerPixel), true, true, 0, 4661,
       6716},
      {"a JPEG at 200 ppi", jpeg, true, false, 4959, 4661, 6716},
      {"a JPEG at 100 ppi", small, true, false, 4962, 4661, 6716},
      {"--crop on the sheet", cropped, true, false, 0, 4661, 6716},
      {"--fit fits the sheet", sheetRequest(4958, 7017, ImageScale::kFit), false, false, 4661, 4661,
       6597},
      {"seven dots narrower", sheetRequest(4954, 7016, ImageScale::kOneDotPerPixel), false, false,
       0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.width == 0) {
      EXPECT_THROW(PlaceImage(c.request), HostError);
      continue;
    }
    const Placement p = PlaceImage(c.request);
    EXPECT_EQ(p.wholeSheet, c.sheet);
    EXPECT_EQ(p.turned, c.turned);
    EXPECT_EQ(p.scaledWidth, c.scaledWidth);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.left, c.sheet ? 150 : 0);
    EXPECT_EQ(p.top, c.sheet ? 150 : 0);
  }
}

TEST(ImagePlacement, RefusalsSayWhy) {
  auto message = [](const PlacementRequest& r) {
    try {
      PlaceImage(r);
    } catch (const HostError& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  EXPECT_EQ(message(Request(4800, 27962, ImageScale::kOneDotPerPixel)),
            "photo.png: image is 4800 x 27962 pixels (8 x 46.6 in at 600 dpi), larger than the "
            "printable area of A4 (210 x 297 mm): 4661 x 6716 dots (7.77 x 11.2 in); use --fit "
            "to scale it or --crop to cut it");
  PlacementRequest given = Request(1000, 500, ImageScale::kGiven);
  given.givenDensity = 72;
  EXPECT_EQ(message(given),
            "photo.png: image is 1000 x 500 pixels, 8333 x 4167 dots at the density given (13.9 x "
            "6.95 in at 600 dpi), larger than the printable area of A4 (210 x 297 mm): 4661 x "
            "6716 dots (7.77 x 11.2 in); use --fit to scale it or --crop to cut it");
  EXPECT_EQ(message(Request(10, 10, ImageScale::kNatural)),
            "photo.png: the image records no pixel density for --natural-size (give one with "
            "--image-dpi N)");
  PlacementRequest tiny = Request(60000, 10, ImageScale::kGiven);
  tiny.givenDensity = 1;
  tiny.crop = true;
  EXPECT_EQ(message(tiny),
            "photo.png: image scaled at the density given would be 36000000 x 6000 dots, more "
            "than 65535 a side");
}

}  // namespace
}  // namespace inkband::host
