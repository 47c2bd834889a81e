// A ruler document and the check of where its marks print: black boxes and
// hairlines at known distances from a sheet's edges, written as PostScript
// (Ghostscript turns it into PDF, raster or JPEG), and a checker that finds
// every mark among the dots of a decoded page and compares it with where the
// sheet puts it. Any route that prints a document (the tool, the CUPS
// filter, the printer application) can be checked with the same pair.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "print/plane_rasters.h"

namespace inkband::testing {

// A filled rectangle, in points from the page's top left corner.
struct RulerMark {
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;
};

// One page of width x height points and its marks.
struct RulerSheet {
  std::string name;
  double width = 0, height = 0;
  std::vector<RulerMark> marks;
};

// A box a quarter inch wide is 36 points; hairlines are 0.36 points, three
// dots at 600 dpi. Boxes stand an inch from each corner's two edges; two
// boxes cross the quarter-inch margin (the printed part starts at the
// printable area's edge); a vertical and a horizontal hairline cross the
// middle of the page.
inline RulerSheet MakeRulerSheet(const std::string& name, double width, double height) {
  constexpr double inch = 72, box = 36, hair = 0.36;
  RulerSheet s{name, width, height, {}};
  s.marks = {
      {"box 1 in from the left and top", inch, inch, box, box},
      {"box 1 in from the right and top", width - inch - box, inch, box, box},
      {"box 1 in from the left and bottom", inch, height - inch - box, box, box},
      {"box 1 in from the right and bottom", width - inch - box, height - inch - box, box, box},
      {"box across the left margin", 9, 2 * inch, 27, box},
      {"box across the top margin", 2 * inch, 9, box, 27},
      {"vertical hairline in the middle", width / 2, 2.5 * inch, hair, 1.1 * inch},
      {"horizontal hairline in the middle", 2.5 * inch, height / 2, 1.1 * inch, hair},
  };
  return s;
}

inline std::string PointsText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// The sheet as a one-page PostScript document of its own size.
inline std::string RulerPostScript(const RulerSheet& s) {
  std::string ps = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 " + PointsText(s.width) + " " +
                   PointsText(s.height) + "\n%%Pages: 1\n%%EndComments\n<</PageSize [" +
                   PointsText(s.width) + " " + PointsText(s.height) +
                   "]>> setpagedevice\n%%Page: 1 1\n0 setgray\n";
  for (const RulerMark& m : s.marks) {
    // PostScript measures from the bottom left corner.
    ps += PointsText(m.left) + " " + PointsText(s.height - m.top - m.height) + " " +
          PointsText(m.width) + " " + PointsText(m.height) + " rectfill\n";
  }
  return ps + "showpage\n%%EOF\n";
}

// How a page's points reach the printed dots: the document page is turned
// onto the sheet (0 not at all, 90 counter-clockwise so that its top lies
// along the sheet's left edge, -90 clockwise), the sheet is measured in
// dots at dpi, and printed dot (0, 0) is the sheet's dot (originX, originY):
// the printable area's corner. The printed page is width x height dots.
struct DotFrame {
  int dpi = 600;
  int turn = 0;
  int originX = 0, originY = 0;
  int width = 0, height = 0;
};

struct DotBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool Empty() const { return right <= left || bottom <= top; }
};

// Where a mark of a page should print, in printed dots, cut to the page.
inline DotBox ExpectedDots(const RulerMark& m, const RulerSheet& page, const DotFrame& f) {
  double x0 = m.left, y0 = m.top, x1 = m.left + m.width, y1 = m.top + m.height;
  if (f.turn == 90) {
    // (u, v) on the page lands at (v, pageWidth - u) on the sheet.
    const double nx0 = y0, nx1 = y1, ny0 = page.width - x1, ny1 = page.width - x0;
    x0 = nx0, x1 = nx1, y0 = ny0, y1 = ny1;
  } else if (f.turn == -90) {
    // (u, v) lands at (pageHeight - v, u).
    const double nx0 = page.height - y1, nx1 = page.height - y0, ny0 = x0, ny1 = x1;
    x0 = nx0, x1 = nx1, y0 = ny0, y1 = ny1;
  }
  auto dots = [&](double points, int origin) {
    return static_cast<int>(std::lround(points * f.dpi / 72.0)) - origin;
  };
  DotBox b{dots(x0, f.originX), dots(y0, f.originY), dots(x1, f.originX), dots(y1, f.originY)};
  b.left = std::max(b.left, 0);
  b.top = std::max(b.top, 0);
  b.right = std::min(b.right, f.width);
  b.bottom = std::min(b.bottom, f.height);
  return b;
}

// Whether any plane has ink at dot (x, line).
inline bool Inked(const host::PlaneRasters& r, int x, int line) {
  if (line < 0 || line >= r.lines || x < 0 || x >= r.Pixels()) return false;
  for (int p = 0; p < r.planeCount; ++p) {
    if (r.Pixel(p, line, x) != 0) return true;
  }
  return false;
}

// Every fault of a decoded page against the ruler: a mark whose edges lie
// more than tolerance dots from where they belong (or that is missing), and
// ink anywhere but near a mark. Empty when the page is right.
inline std::vector<std::string> CheckRulerPage(const host::PlaneRasters& r, const RulerSheet& page,
                                               const DotFrame& f, int tolerance = 3) {
  constexpr int kSearch = 24;  // dots around a mark where its ink is looked for
  std::vector<std::string> faults;
  std::vector<DotBox> near;
  for (const RulerMark& m : page.marks) {
    const DotBox want = ExpectedDots(m, page, f);
    if (want.Empty()) continue;
    const DotBox look{want.left - kSearch, want.top - kSearch, want.right + kSearch,
                      want.bottom + kSearch};
    near.push_back(look);
    // A mark's edges are where its ink covers half of the most inked
    // column (row) near it: halftoned or blurred edges (a scaled JPEG) do
    // not move them.
    const int x0 = std::max(look.left, 0), x1 = std::min(look.right, r.Pixels());
    const int y0 = std::max(look.top, 0), y1 = std::min(look.bottom, r.lines);
    std::vector<int> columns(static_cast<size_t>(std::max(x1 - x0, 0))),
        rows(static_cast<size_t>(std::max(y1 - y0, 0)));
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (!Inked(r, x, y)) continue;
        ++columns[static_cast<size_t>(x - x0)];
        ++rows[static_cast<size_t>(y - y0)];
      }
    }
    auto edges = [](const std::vector<int>& counts, int origin, int& first, int& last) {
      const int most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
      first = last = 0;
      if (most == 0) return;
      for (size_t i = 0; i < counts.size(); ++i) {
        if (2 * counts[i] < most) continue;
        if (last == 0) first = origin + static_cast<int>(i);
        last = origin + static_cast<int>(i) + 1;
      }
    };
    DotBox got;
    edges(columns, x0, got.left, got.right);
    edges(rows, y0, got.top, got.bottom);
    auto box = [](const DotBox& b) {
      return "x " + std::to_string(b.left) + ".." + std::to_string(b.right) + ", y " +
             std::to_string(b.top) + ".." + std::to_string(b.bottom);
    };
    if (got.Empty()) {
      faults.push_back(page.name + ": " + m.name + " is missing (expected at " + box(want) + ")");
    } else if (std::abs(got.left - want.left) > tolerance ||
               std::abs(got.right - want.right) > tolerance ||
               std::abs(got.top - want.top) > tolerance ||
               std::abs(got.bottom - want.bottom) > tolerance) {
      faults.push_back(page.name + ": " + m.name + " printed at " + box(got) + ", expected " +
                       box(want));
    }
  }
  // Ink away from every mark: content shifted, scaled or duplicated. Only
  // the bytes that hold ink are looked into.
  long stray = 0;
  std::string first;
  const int perByte = 8 / r.bitsPerPixel;
  for (int y = 0; y < r.lines; ++y) {
    for (int p = 0; p < r.planeCount; ++p) {
      const uint8_t* line = r.Line(p, y);
      for (int i = 0; i < r.lineBytes; ++i) {
        if (line[i] == 0) continue;
        for (int x = i * perByte; x < (i + 1) * perByte; ++x) {
          if (r.Pixel(p, y, x) == 0) continue;
          const bool known = std::any_of(near.begin(), near.end(), [&](const DotBox& b) {
            return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
          });
          if (known) continue;
          if (stray++ == 0) first = "x " + std::to_string(x) + ", y " + std::to_string(y);
        }
      }
    }
  }
  if (stray > 0) {
    faults.push_back(page.name + ": " + std::to_string(stray) +
                     " inked plane dot(s) away from every mark, the first at " + first);
  }
  return faults;
}

}  // namespace inkband::testing
