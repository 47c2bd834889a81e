// The checks a client's page raster header passes before any of its rows is
// read, for every driver that takes CUPS or PWG raster: a colour space the
// driver prints, 8 bits per colour, chunky order, bits per pixel that agree
// with the colour space, a resolution the driver offers, a size within the
// feed's largest sheet, and bytes per line that agree with the width and
// depth. Products are taken in 64 bits: hostile headers are the usual way
// into raster drivers, and a wrapped product would let a short row pass.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace inkband::host {

// Colour spaces and the chunky order by their numbers in CUPS and PWG
// raster, which share them.
inline constexpr uint32_t kRasterSpaceW = 0;
inline constexpr uint32_t kRasterSpaceRgb = 1;
inline constexpr uint32_t kRasterSpaceK = 3;
inline constexpr uint32_t kRasterSpaceCmyk = 6;
inline constexpr uint32_t kRasterSpaceSGrey = 18;
inline constexpr uint32_t kRasterSpaceSRgb = 19;
inline constexpr uint32_t kRasterSpaceAdobeRgb = 20;
inline constexpr uint32_t kRasterOrderChunky = 0;

// The feed's largest sheet (sheet_size_names.h) in whole inches, with room
// for sizes a renderer rounds up.
inline constexpr unsigned kMaxRasterWidthInches = 9;
inline constexpr unsigned kMaxRasterHeightInches = 45;

// A page header's fields, as the 32-bit words the raster carries.
struct RasterHeaderNumbers {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerColor = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t bytesPerLine = 0;
  uint32_t colourSpace = 0;
  uint32_t colourOrder = 0;
  uint32_t xdpi = 0;
  uint32_t ydpi = 0;
};

// The numbers of a page header in libcups' layout (cups_page_header2_t, which
// both drivers receive), without this layer depending on libcups. The enum
// fields hold whatever the sender wrote; loading a value outside the enum's
// range as the enum is undefined, so they are read as the words they are.
template <typename CupsHeader>
RasterHeaderNumbers NumbersOfHeader(const CupsHeader& h) noexcept {
  auto word = [](const auto& field) {
    static_assert(sizeof field == sizeof(uint32_t));
    uint32_t value;
    std::memcpy(&value, &field, sizeof value);
    return value;
  };
  RasterHeaderNumbers n;
  n.width = h.cupsWidth;
  n.height = h.cupsHeight;
  n.bitsPerColor = h.cupsBitsPerColor;
  n.bitsPerPixel = h.cupsBitsPerPixel;
  n.bytesPerLine = h.cupsBytesPerLine;
  n.colourSpace = word(h.cupsColorSpace);
  n.colourOrder = word(h.cupsColorOrder);
  n.xdpi = h.HWResolution[0];
  n.ydpi = h.HWResolution[1];
  return n;
}

// What a driver prints: the colour spaces, and the resolutions (the same
// across and down).
struct RasterRules {
  std::span<const uint32_t> colourSpaces;
  std::span<const uint32_t> resolutions;
};

// How a page's pixels are laid out, 8 bits per colour.
enum class RasterColours {
  kWhite,  // 1 byte, 0 black (W, sGray)
  kBlack,  // 1 byte, 0 white (K)
  kRgb,    // 3 bytes (RGB, sRGB, Adobe RGB)
  kCmyk,   // 4 bytes, ink amounts
};

enum class RasterFault {
  kNone,
  kColourSpace,   // not one the driver prints
  kDepth,         // bits per colour or per pixel
  kColourOrder,   // not chunky
  kResolution,    // not one the driver offers
  kEmpty,         // no pixels
  kTooLarge,      // beyond the feed's largest sheet
  kBytesPerLine,  // disagrees with width and depth
};

struct CheckedRaster {
  RasterFault fault = RasterFault::kNone;
  std::string message;  // one line for the user when fault is not kNone
  int width = 0;
  int height = 0;
  int dpi = 0;
  RasterColours colours = RasterColours::kWhite;
  uint32_t bytesPerLine = 0;
};

CheckedRaster CheckPageRaster(const RasterHeaderNumbers& header, const RasterRules& rules);

}  // namespace inkband::host
