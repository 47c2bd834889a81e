// Where orientation-requested and print-scaling put a page on the sheet.
#include "page_placement.h"

#include <gtest/gtest.h>

#include <string>

namespace inkband::app {
namespace {

// A 4x6-inch sheet at 600 dpi with its quarter-inch margins.
constexpr int kSheetW = 2400, kSheetH = 3600;
constexpr host::PrintableArea kArea{150, 150, 2100, 3300};

struct Case {
  const char* what;
  DocumentPage page;
  ipp_orient_t orientation;
  pappl_scaling_t scaling;
  PagePlacement want;
};

TEST(PlacePage, TurnsThenScalesAndCentres) {
  const Case cases[] = {
      // An image with no size of its own: auto fits it to the printable area.
      {"small image, auto",
       {300, 450, 0, 0},
       IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_AUTO,
       {Turn::kNone, 2100, 3150, 150, 225}},
      // auto-fit and none take its pixels as dots: it prints small, centred.
      {"small image, auto-fit",
       {300, 450, 0, 0},
       IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_AUTO_FIT,
       {Turn::kNone, 300, 450, 1050, 1575}},
      {"small image, none",
       {300, 450, 0, 0},
       IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_NONE,
       {Turn::kNone, 300, 450, 1050, 1575}},
      // A page of the sheet's own size prints at that size under auto.
      {"sheet-sized page, auto",
       {2400, 3600, 2400, 3600},
       IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_AUTO,
       {Turn::kNone, 2400, 3600, 0, 0}},
      {"sheet-sized page, fit",
       {2400, 3600, 2400, 3600},
       IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_FIT,
       {Turn::kNone, 2100, 3150, 150, 225}},
      // Larger than the sheet: auto and auto-fit fit it; none centres and cuts.
      {"large page, auto-fit",
       {4800, 7200, 4800, 7200},
       IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_AUTO_FIT,
       {Turn::kNone, 2100, 3150, 150, 225}},
      {"large page, none",
       {4800, 7200, 4800, 7200},
       IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_NONE,
       {Turn::kNone, 4800, 7200, -1200, -1800}},
      // Its own size comes from its density, not its pixels.
      {"2x3-inch image at 100 ppi, none",
       {200, 300, 1200, 1800},
       IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_NONE,
       {Turn::kNone, 1200, 1800, 600, 900}},
      // fill covers the whole sheet; a square page overhangs top and bottom.
      {"square, fill",
       {100, 100, 0, 0},
       IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_FILL,
       {Turn::kNone, 3600, 3600, -600, 0}},
      {"square, fit",
       {100, 100, 0, 0},
       IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_FIT,
       {Turn::kNone, 2100, 2100, 150, 750}},
      // Turns: an oblong page on the upright sheet.
      {"oblong, landscape",
       {3600, 2400, 3600, 2400},
       IPP_ORIENT_LANDSCAPE,
       PAPPL_SCALING_AUTO,
       {Turn::kAnticlockwise, 2400, 3600, 0, 0}},
      {"oblong, reverse-landscape",
       {3600, 2400, 3600, 2400},
       IPP_ORIENT_REVERSE_LANDSCAPE,
       PAPPL_SCALING_AUTO,
       {Turn::kClockwise, 2400, 3600, 0, 0}},
      {"oblong, none turns it",
       {3600, 2400, 3600, 2400},
       IPP_ORIENT_NONE,
       PAPPL_SCALING_AUTO,
       {Turn::kAnticlockwise, 2400, 3600, 0, 0}},
      // Left upright, the oblong page is larger than the sheet across: fitted.
      {"oblong, portrait",
       {3600, 2400, 3600, 2400},
       IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_AUTO,
       {Turn::kNone, 2100, 1400, 150, 1100}},
      {"upright, reverse-portrait",
       {2400, 3600, 2400, 3600},
       IPP_ORIENT_REVERSE_PORTRAIT,
       PAPPL_SCALING_NONE,
       {Turn::kHalf, 2400, 3600, 0, 0}},
      {"upright, none leaves it",
       {2400, 3600, 2400, 3600},
       IPP_ORIENT_NONE,
       PAPPL_SCALING_NONE,
       {Turn::kNone, 2400, 3600, 0, 0}},
  };
  for (const Case& c : cases) {
    const PagePlacement got = PlacePage(c.page, kSheetW, kSheetH, kArea, c.orientation, c.scaling);
    EXPECT_EQ(got.turn, c.want.turn) << c.what;
    EXPECT_EQ(got.width, c.want.width) << c.what;
    EXPECT_EQ(got.height, c.want.height) << c.what;
    EXPECT_EQ(got.left, c.want.left) << c.what;
    EXPECT_EQ(got.top, c.want.top) << c.what;
  }
}

TEST(TurnedOrientation, ComposesTheFilesOrientationWithTheTurn) {
  // Turning 1 (as stored) gives the plain turns; a quarter turn after 6 (a
  // quarter clockwise) is half a turn; after the mirror (2), turns keep it.
  struct Turned {
    int exif;
    Turn turn;
    int want;
  };
  const Turned cases[] = {
      {1, Turn::kNone, 1},          {1, Turn::kClockwise, 6}, {1, Turn::kHalf, 3},
      {1, Turn::kAnticlockwise, 8}, {6, Turn::kClockwise, 3}, {8, Turn::kClockwise, 1},
      {3, Turn::kHalf, 1},          {2, Turn::kHalf, 4},      {2, Turn::kClockwise, 7},
      {5, Turn::kClockwise, 2},
  };
  for (const Turned& c : cases) {
    EXPECT_EQ(TurnedOrientation(c.exif, c.turn), c.want)
        << c.exif << " turned " << static_cast<int>(c.turn);
  }
}

}  // namespace
}  // namespace inkband::app
