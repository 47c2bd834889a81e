#include "document/test_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "print/sheet_size_names.h"

namespace inkband::host {

namespace {

// Lengths in points (1/72 inch) of hundredths of a millimetre.
double Points(int hundredthsMm) { return hundredthsMm * 72.0 / 2540.0; }

std::string Number(double value, const char* format = "%.2f") {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A length in millimetres and inches: "6.35 mm (0.25 in)".
std::string Both(double points) {
  return Number(points * 25.4 / 72.0) + " mm (" + Number(points / 72.0) + " in)";
}

// A PostScript string literal of text.
std::string Literal(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// The printable area in points from the sheet's bottom left corner.
struct AreaPoints {
  double width, height, left, bottom, right, top, marginRight;
};

AreaPoints AreaOf(const SheetSize& sheet) {
  const double w = Points(sheet.widthHundredthsMm), h = Points(sheet.lengthHundredthsMm);
  const double m = Points(kMarginHundredthsMm);
  AreaPoints a;
  a.width = std::max(0.0, std::min(w - 2 * m, kPrintableWidthInches * 72.0));
  a.height = std::max(0.0, h - 2 * m);
  a.left = m;
  a.bottom = m;
  a.right = m + a.width;
  a.top = h - m;
  a.marginRight = w - a.right;
  return a;
}

}  // namespace

std::string TestPagePostScript(const SheetSize& sheet) {
  const double w = Points(sheet.widthHundredthsMm), h = Points(sheet.lengthHundredthsMm);
  const AreaPoints a = AreaOf(sheet);
  auto n = [](double v) { return Number(v, "%.3f"); };
  std::string ps = "%!PS-Adobe-3.0\n%%Title: inkband test page\n%%Pages: 1\n%%EndComments\n";
  ps += "<</PageSize [" + n(w) + " " + n(h) + "]>> setpagedevice\n%%Page: 1 1\n";
  ps += "/W " + n(w) + " def /H " + n(h) + " def /L " + n(a.left) + " def /R " + n(a.right) +
        " def /B " + n(a.bottom) + " def /T " + n(a.top) + " def\n";
  // A millimetre tick k: 5 mm every centimetre, 3.5 mm every 5 mm, else 2;
  // an eighth-inch tick j: 0.25 in every inch, then 12, 8 and 5 points.
  ps += R"(/mm { 72 mul 25.4 div } def
/mmlen { dup 10 mod 0 eq { pop 5 mm } { 5 mod 0 eq { 3.5 mm } { 2 mm } ifelse } ifelse } def
/inlen { dup 8 mod 0 eq { pop 18 } { dup 4 mod 0 eq { pop 12 } { 2 mod 0 eq { 8 } { 5 } ifelse } ifelse } ifelse } def
/label { 4 string cvs show } def
0 setgray /Helvetica findfont 6 scalefont setfont
% The frame: its outer edge is the printable area's edge.
0.72 setlinewidth L 0.36 add B 0.36 add R L sub 0.72 sub T B sub 0.72 sub rectstroke
0.3 setlinewidth
% Millimetres along the top, from the sheet's left edge.
L 25.4 mul 72 div ceiling cvi 1 R 25.4 mul 72 div floor cvi {
  /k exch def k mm T moveto 0 k mmlen neg rlineto stroke
  k 10 mod 0 eq k 0 gt and { k mm 1 add T 5 mm sub 5 sub moveto k label } if
} for
L 6 mm add T 9 mm sub moveto (mm from the left edge) show
% Millimetres along the left, from the sheet's top edge.
H T sub 25.4 mul 72 div ceiling cvi 1 H B sub 25.4 mul 72 div floor cvi {
  /k exch def L H k mm sub moveto k mmlen 0 rlineto stroke
  k 10 mod 0 eq { L 5 mm add 1 add H k mm sub 2 sub moveto k label } if
} for
L 9 mm add H 32 mm sub moveto (mm from the top edge) show
% Inches along the bottom, from the sheet's left edge, in eighths.
L 8 mul 72 div ceiling cvi 1 R 8 mul 72 div floor cvi {
  /j exch def j 9 mul B moveto 0 j inlen rlineto stroke
  j 8 mod 0 eq { j 9 mul 1 add B 19 add moveto j 8 idiv label } if
} for
L 0.5 72 mul add B 30 add moveto (inches from the left edge) show
% Inches along the right, from the sheet's top edge.
H T sub 8 mul 72 div ceiling cvi 1 H B sub 8 mul 72 div floor cvi {
  /j exch def R H j 9 mul sub moveto j inlen neg 0 rlineto stroke
  j 8 mod 0 eq { R 18 sub 8 sub H j 9 mul sub 2 sub moveto j 8 idiv label } if
} for
)";
  const double m = Points(kMarginHundredthsMm);
  const std::string lines[] = {
      "inkband test page: the printable area",
      "Sheet: " + DescribeSheet(sheet) + ", " + Number(w / 72.0) + " x " + Number(h / 72.0) + " in",
      "Printable area: " + Number(a.width * 25.4 / 72.0, "%.1f") + " x " +
          Number(a.height * 25.4 / 72.0, "%.1f") + " mm (" + Number(a.width / 72.0) + " x " +
          Number(a.height / 72.0) + " in)",
      "Margins: left " + Both(m) + ", right " + Both(a.marginRight) + ",",
      "top " + Both(m) + ", bottom " + Both(m),
      "The frame runs along the printable area's edges;",
      "the rulers measure from the sheet's edges, so a ruler",
      "read at the paper's edge shows the margin it leaves.",
  };
  ps += "/lines [";
  for (const std::string& line : lines) ps += "\n" + Literal(line);
  // The words, centred, in Helvetica of 11 points or smaller, so that the
  // widest line fits between the rulers.
  ps += R"(
] def
/Helvetica findfont 11 scalefont setfont
/widest 0 lines { stringwidth pop 2 copy lt { exch } if pop } forall def
/room R L sub 30 mm sub def
/size widest room gt { 11 room mul widest div } { 11 } ifelse def
/Helvetica findfont size scalefont setfont
/y H 2 div size 0.75 mul lines length mul add def
lines { dup stringwidth pop 2 div W 2 div exch sub y moveto show /y y size 1.5 mul sub def } forall
showpage
%%EOF
)";
  return ps;
}

}  // namespace inkband::host
