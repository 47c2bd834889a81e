/*
 * Computes how a page is turned, scaled and centred on a sheet. PlacePage takes the turn from
 * TurnFor, swaps the page's sides for a quarter turn so that the later sums are in sheet
 * directions, chooses between fit, fill and own size, and centres the result. Scale does the
 * arithmetic that keeps the aspect ratio. TurnedOrientation folds the same turn into an image's
 * EXIF orientation.
 */
#include "page_placement.h"

#include <algorithm>
#include <utility>

namespace inkband::app {

namespace {

// A size a page is wider than the sheet by when it counts as larger: pages
// made for the sheet come out of renderers a dot or two off.
constexpr double kLargerBy = 1.02;

// 64-bit sides, as Scale multiplies two of them before dividing.
struct Size {
  long long width, height;
};

// The largest size of the page's aspect ratio inside the box (cover: the
// smallest that covers it).
Size Scale(Size page, Size box, bool cover) noexcept {
  if (page.width <= 0 || page.height <= 0) return {0, 0};
  // Comparing products avoids rounded ratios. For a 3000 x 2000 page in a 1200 x 1600 box, 2000 *
  // 1200 <= 3000 * 1600, so the width binds and the height becomes 2400000 / 3000 = 800.
  const bool byWidth = cover ? page.height * box.width >= page.width * box.height
                             : page.height * box.width <= page.width * box.height;
  if (byWidth) {
    // Adding half the divisor rounds to the nearest pixel, and a very thin page keeps at least
    // one.
    return {box.width, std::max(1LL, (page.height * box.width + page.width / 2) / page.width)};
  }
  return {std::max(1LL, (page.width * box.height + page.height / 2) / page.height), box.height};
}

}  // namespace

ipp_orient_t RequestedOrientation(pappl_job_t* job, const pappl_pr_options_t& options) {
  return papplJobGetAttribute(job, "orientation-requested") != nullptr
             ? options.orientation_requested
             : IPP_ORIENT_NONE;
}

Turn TurnFor(ipp_orient_t orientation, int pageWidth, int pageHeight, int sheetWidth,
             int sheetHeight) noexcept {
  switch (orientation) {
    case IPP_ORIENT_LANDSCAPE:
      return Turn::kAnticlockwise;
    case IPP_ORIENT_REVERSE_LANDSCAPE:
      return Turn::kClockwise;
    case IPP_ORIENT_REVERSE_PORTRAIT:
      return Turn::kHalf;
    case IPP_ORIENT_NONE: {
      const bool pageOblong = pageWidth > pageHeight, sheetOblong = sheetWidth > sheetHeight;
      const bool square = pageWidth == pageHeight || sheetWidth == sheetHeight;
      return !square && pageOblong != sheetOblong ? Turn::kAnticlockwise : Turn::kNone;
    }
    default:
      return Turn::kNone;
  }
}

PagePlacement PlacePage(const DocumentPage& page, int sheetWidth, int sheetHeight,
                        const host::PrintableArea& area, ipp_orient_t orientation,
                        pappl_scaling_t scaling) noexcept {
  PagePlacement out;
  out.turn = TurnFor(orientation, page.width, page.height, sheetWidth, sheetHeight);
  const bool quarter = out.turn == Turn::kClockwise || out.turn == Turn::kAnticlockwise;
  Size pixels{page.width, page.height};
  const bool hasSize = page.ownWidth > 0 && page.ownHeight > 0;
  Size own = hasSize ? Size{page.ownWidth, page.ownHeight} : pixels;
  if (quarter) {
    std::swap(pixels.width, pixels.height);
    std::swap(own.width, own.height);
  }
  const Size sheet{sheetWidth, sheetHeight};
  // On a sheet 1000 pixels wide, a page width of 1020 still passes and 1021 is larger.
  const bool larger =
      static_cast<double>(own.width) > kLargerBy * static_cast<double>(sheetWidth) ||
      static_cast<double>(own.height) > kLargerBy * static_cast<double>(sheetHeight);
  bool fit = scaling == PAPPL_SCALING_FIT;
  // Under auto a page without a size of its own is always fitted; under auto-fit its pixels count
  // as dots, and it is fitted only when larger than the sheet.
  if (scaling == PAPPL_SCALING_AUTO) fit = !hasSize || larger;
  if (scaling == PAPPL_SCALING_AUTO_FIT) fit = larger;
  Size size = own;
  if (fit) {
    size = Scale(pixels, {area.width, area.height}, false);
    out.width = static_cast<int>(size.width);
    out.height = static_cast<int>(size.height);
    out.left = area.left + (area.width - out.width) / 2;
    out.top = area.top + (area.height - out.height) / 2;
    return out;
  }
  if (scaling == PAPPL_SCALING_FILL) size = Scale(pixels, sheet, true);
  out.width = static_cast<int>(size.width);
  out.height = static_cast<int>(size.height);
  // Negative when the page overhangs: a width of 1200 on a sheet of 1000 starts at -100, so both
  // sides are cut alike.
  out.left = static_cast<int>((sheet.width - size.width) / 2);
  out.top = static_cast<int>((sheet.height - size.height) / 2);
  return out;
}

int TurnedOrientation(int exifOrientation, Turn turn) noexcept {
  // Each orientation as quarter turns clockwise after an optional mirror
  // (left to right): 1, 6, 3, 8 unmirrored; 2, 7, 4, 5 mirrored.
  static constexpr int kPlain[] = {1, 6, 3, 8};
  static constexpr int kMirrored[] = {2, 7, 4, 5};
  // A value outside 1 to 8 matches neither table and counts as 1, upright.
  int quarters = 0;
  bool mirrored = false;
  for (int q = 0; q < 4; ++q) {
    if (kPlain[q] == exifOrientation) quarters = q;
    if (kMirrored[q] == exifOrientation) {
      quarters = q;
      mirrored = true;
    }
  }
  // Turn's values count clockwise quarters, so they simply add: 6 (index 1) turned anticlockwise
  // gives (1 + 3) % 4 = 0, which is orientation 1.
  quarters = (quarters + static_cast<int>(turn)) % 4;
  return mirrored ? kMirrored[quarters] : kPlain[quarters];
}

}  // namespace inkband::app
