// Generated raster pages for the benchmarks: A4 at 600 dpi, in the
// pixel layouts the library takes (1 or 4 bits per pixel, pixel 0 in the top
// bits of the first byte), made deterministically from a fixed seed so that
// every run measures the same bytes.
//
//   page memory, line-major:  line 0: plane 0 | plane 1 | ... | plane n-1
//                             line 1: plane 0 | ...
//
// Line-major is the order in which a host renders bands and hands lines over,
// so a whole-page pass reads the input front to back.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace inkband::bench {

inline constexpr int kPageWidth = 4960;  // 8.27 in at 600 dpi
inline constexpr int kPageLines = 7016;  // 11.69 in at 600 dpi
inline constexpr int kDpi = 600;

// xorshift64*: fast, deterministic, good enough for halftone noise.
class BenchRandom {
 public:
  explicit BenchRandom(uint64_t seed) noexcept : state_(seed ? seed : 0x9e3779b97f4a7c15u) {}
  uint64_t Next() noexcept {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545f4914f6cdd1du;
  }
  // Uniform in [0, n) for small n.
  int Below(int n) noexcept {
    return static_cast<int>((Next() >> 32) * static_cast<uint64_t>(n) >> 32);
  }
  int Between(int lo, int hi) noexcept { return lo + Below(hi - lo + 1); }

 private:
  uint64_t state_;
};

// The settings that select a plane layout (model code and the three keys of
// the plane configuration), with the layout they give.
struct PageLayout {
  int32_t modelCode;
  int16_t mediaCode;
  int16_t greyMode;
  int16_t qualityCode;
  int planeCount;
  int bitsPerPixel;
  // Highest pixel value of each plane: 1 for two levels, 5 for six, 15 for 16.
  int maxLevel[7];
};

// One K plane, 1 bit per pixel: model 410, media 7, quality 15, grey printing.
inline constexpr PageLayout kLayoutMono = {410, 7, 1, 15, 1, 1, {1}};
// C, M, Y, K, 1 bit per pixel: the same keys in colour.
inline constexpr PageLayout kLayoutFourBit = {410, 7, 0, 15, 4, 1, {1, 1, 1, 1}};
// C, M, Y, K, c, m, six levels each, packed: model 410, media 16, quality 0.
inline constexpr PageLayout kLayoutSixLevel = {410, 16, 0, 0, 6, 4, {5, 5, 5, 5, 5, 5}};
// C, M, Y, K six-level packed, c and m 16-level unpacked, R six-level packed:
// model 410, media 26, quality 0.
inline constexpr PageLayout kLayoutSevenPlane = {410, 26, 0, 0, 7, 4, {5, 5, 5, 5, 15, 15, 5}};

inline int BytesPerLine(const PageLayout& layout) noexcept {
  return (kPageWidth * layout.bitsPerPixel + 7) / 8;
}

struct Page {
  PageLayout layout{};
  int bytesPerLine = 0;
  int lines = 0;
  std::vector<uint8_t> pixels;

  size_t Offset(int line, int plane) const noexcept {
    return (static_cast<size_t>(line) * static_cast<size_t>(layout.planeCount) +
            static_cast<size_t>(plane)) *
           static_cast<size_t>(bytesPerLine);
  }
  uint8_t* Line(int line, int plane) noexcept { return pixels.data() + Offset(line, plane); }
  const uint8_t* Line(int line, int plane) const noexcept {
    return pixels.data() + Offset(line, plane);
  }
  size_t Bytes() const noexcept { return pixels.size(); }
};

// All pixels 0. The bytes are written, so every page of memory is real and a
// pass over the page reads memory rather than the kernel's shared zero page.
inline Page MakeBlankPage(const PageLayout& layout) {
  Page page;
  page.layout = layout;
  page.bytesPerLine = BytesPerLine(layout);
  page.lines = kPageLines;
  page.pixels.assign(static_cast<size_t>(page.bytesPerLine) *
                         static_cast<size_t>(layout.planeCount) * static_cast<size_t>(kPageLines),
                     0);
  return page;
}

// Sets pixels [x0, x1) of a 1-bit line.
inline void SetBits(uint8_t* line, int x0, int x1) noexcept {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, kPageWidth);
  for (int x = x0; x < x1;) {
    if ((x & 7) == 0 && x + 8 <= x1) {
      const int bytes = (x1 - x) / 8;
      std::memset(line + x / 8, 0xff, static_cast<size_t>(bytes));
      x += bytes * 8;
    } else {
      line[x / 8] = static_cast<uint8_t>(line[x / 8] | (0x80u >> (x & 7)));
      ++x;
    }
  }
}

// A glyph as the text generator draws it: up to three stems and three bars in
// a box, which is enough to give lines the run structure of real text (short
// inked spans separated by gaps of a few bytes, most lines blank).
struct Glyph {
  int x;        // left edge in pixels
  int width;    // box width
  int top;      // first line, relative to the text row
  int bottom;   // line after the last
  int stems;    // 1 to 3 vertical strokes
  int barMask;  // bit 0 top bar, bit 1 middle bar, bit 2 bottom bar
};

inline constexpr int kMargin = kDpi / 2;  // half an inch all round
inline constexpr int kRowPitch = 117;     // 12 pt text on 14 pt leading
inline constexpr int kStem = 6;           // stroke width in pixels
inline constexpr int kXHeightTop = 35;    // x-height band of a row
inline constexpr int kBaseline = 80;

// Rows of 12-point text in a half-inch frame on a 1-bit plane, with ragged
// right edges and a blank row between paragraphs: about 8.5 % of the pixels
// inked, a dense page of body text.
inline void DrawText(Page& page, int plane, uint64_t seed, int firstRow, int rowStep) {
  BenchRandom random(seed);
  std::vector<Glyph> glyphs;
  const int rows = (kPageLines - 2 * kMargin) / kRowPitch;
  for (int row = firstRow; row < rows; row += rowStep) {
    if (random.Below(7) == 0) continue;  // paragraph break
    glyphs.clear();
    const int right = kPageWidth - kMargin - random.Below(kPageWidth / 6);
    for (int x = kMargin; x < right;) {
      const int letters = random.Between(2, 9);
      for (int i = 0; i < letters && x < right; ++i) {
        Glyph g;
        g.x = x;
        g.width = random.Between(24, 44);
        const int shape = random.Below(8);
        g.top = shape == 0 ? 8 : kXHeightTop;               // ascender
        g.bottom = shape == 1 ? kRowPitch - 2 : kBaseline;  // descender
        g.stems = random.Between(1, 3);
        g.barMask = random.Between(0, 7);
        glyphs.push_back(g);
        x += g.width + random.Between(5, 10);
      }
      x += random.Between(25, 35);  // word space
    }
    const int rowTop = kMargin + row * kRowPitch;
    for (int y = 0; y < kRowPitch; ++y) {
      uint8_t* line = page.Line(rowTop + y, plane);
      for (const Glyph& g : glyphs) {
        if (y < g.top || y >= g.bottom) continue;
        for (int s = 0; s < g.stems; ++s) {
          const int sx =
              g.x + (g.stems == 1 ? (g.width - kStem) / 2 : s * (g.width - kStem) / (g.stems - 1));
          SetBits(line, sx, sx + kStem);
        }
        const int barY[3] = {kXHeightTop, (kXHeightTop + kBaseline) / 2, kBaseline - 6};
        for (int b = 0; b < 3; ++b) {
          if ((g.barMask >> b & 1) && y >= barY[b] && y < barY[b] + 5) {
            SetBits(line, g.x, g.x + g.width);
          }
        }
      }
    }
  }
}

// A sparse office page on one K plane: text only.
inline Page MakeTextPage() {
  Page page = MakeBlankPage(kLayoutMono);
  DrawText(page, 0, 0x7e47, 0, 1);
  return page;
}

// A sparse office page on C, M, Y, K (1 bit): black body text, blue headings
// (C and M) every twelfth row, and a bar chart of flat colour blocks.
inline Page MakeFourPlaneTextPage() {
  Page page = MakeBlankPage(kLayoutFourBit);
  DrawText(page, 3, 0x7e47, 1, 1);
  DrawText(page, 0, 0xb10e, 0, 12);
  DrawText(page, 1, 0xb10e, 0, 12);
  // Chart: eight bars, each in one or two inks, in the middle of the page.
  const int chartTop = kPageLines / 2;
  const int chartHeight = kDpi * 2;
  for (int bar = 0; bar < 8; ++bar) {
    const int x0 = kMargin + kDpi / 2 + bar * kDpi / 2;
    const int height = chartHeight * (3 + (bar * 5) % 8) / 10;
    for (int y = chartTop + chartHeight - height; y < chartTop + chartHeight; ++y) {
      SetBits(page.Line(y, bar % 3), x0, x0 + kDpi / 3);
      if (bar % 2) SetBits(page.Line(y, (bar + 1) % 3), x0, x0 + kDpi / 3);
    }
  }
  return page;
}

// A photograph printed to the edges of a one-sixth-inch border: every plane
// carries ink nearly everywhere, as a smooth tone field (one per plane) broken
// into the random dot pattern of an error-diffused or dithered halftone, so
// that neighbouring bytes rarely repeat. Levels follow each plane's maxLevel.
inline Page MakePhotoPage(const PageLayout& layout, uint64_t seed) {
  Page page = MakeBlankPage(layout);
  const int border = kDpi / 6;
  BenchRandom random(seed);
  std::vector<int> columnTone(static_cast<size_t>(kPageWidth));
  std::vector<int> rowTone(static_cast<size_t>(kPageLines));
  for (int plane = 0; plane < layout.planeCount; ++plane) {
    // Tone 0 to 255 = (column part + row part) / 2, two slow waves per plane.
    const double fx = 2.0 + plane * 0.7, fy = 1.5 + plane * 0.45;
    const double px = plane * 1.3, py = plane * 0.9;
    for (int x = 0; x < kPageWidth; ++x) {
      columnTone[static_cast<size_t>(x)] =
          static_cast<int>(127.5 + 127.5 * std::sin(fx * 6.283185 * x / kPageWidth + px));
    }
    for (int y = 0; y < kPageLines; ++y) {
      rowTone[static_cast<size_t>(y)] =
          static_cast<int>(127.5 + 127.5 * std::cos(fy * 6.283185 * y / kPageLines + py));
    }
    const int levels = layout.maxLevel[plane];
    for (int y = border; y < kPageLines - border; ++y) {
      uint8_t* line = page.Line(y, plane);
      const int tone_y = rowTone[static_cast<size_t>(y)];
      uint64_t bits = 0;
      int left = 0;
      for (int x = border; x < kPageWidth - border; ++x) {
        if (left == 0) {
          bits = random.Next();
          left = 8;
        }
        const int tone = (columnTone[static_cast<size_t>(x)] + tone_y) / 2;
        // Random dither: level = floor(tone * levels / 256 + u), u in [0, 1).
        const int level = (tone * levels + static_cast<int>(bits & 0xff)) >> 8;
        bits >>= 8;
        --left;
        if (x & 1) {
          line[x / 2] = static_cast<uint8_t>(line[x / 2] | level);
        } else {
          line[x / 2] = static_cast<uint8_t>(level << 4);
        }
      }
    }
  }
  return page;
}

}  // namespace inkband::bench
