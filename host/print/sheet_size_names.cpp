#include "print/sheet_size_names.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/host_error.h"

namespace inkband::host {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A positive decimal number ("210", "8.5"); negative when the text is not one.
double ParseLength(std::string_view text) {
  if (text.empty() || text.size() > 12 || text == ".") return -1;
  int dots = 0;
  for (char c : text) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return -1;
    }
  }
  if (dots > 1) return -1;
  return std::strtod(std::string(text).c_str(), nullptr);
}

std::string Millimetres(int hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5g", hundredths / 100.0);
  return text;
}

}  // namespace

const SheetSize* FindSheetSizeNamed(std::string_view name) noexcept {
  for (const SheetSize& sheet : kSheetSizes) {
    if (SameIgnoringCase(name, sheet.label) || SameIgnoringCase(name, sheet.pwgName)) {
      return &sheet;
    }
  }
  return nullptr;
}

SheetSize ParseSheetSize(std::string_view text) {
  if (const SheetSize* listed = FindSheetSizeNamed(text)) return *listed;
  const std::string accepted = "paper size '" + std::string(text) + "' is not one of " +
                               SheetSizeLabels() + " or a custom WxHmm or WxHin";
  std::string_view size = text;
  double unit = 0;  // hundredths of a millimetre
  if (size.size() > 2 && SameIgnoringCase(size.substr(size.size() - 2), "mm")) unit = 100;
  if (size.size() > 2 && SameIgnoringCase(size.substr(size.size() - 2), "in")) unit = 2540;
  if (unit == 0) throw HostError(accepted);
  size.remove_suffix(2);
  const size_t cross = size.find_first_of("xX");
  if (cross == std::string_view::npos) throw HostError(accepted);
  const double w = ParseLength(size.substr(0, cross));
  const double h = ParseLength(size.substr(cross + 1));
  if (w <= 0 || h <= 0) throw HostError(accepted);
  const double width = std::round(w * unit), length = std::round(h * unit);
  if (width < kMinSheetHundredthsMm || length < kMinSheetHundredthsMm ||
      width > kMaxSheetWidthHundredthsMm || length > kMaxSheetLengthHundredthsMm) {
    throw HostError("paper size " + std::string(text) +
                    " is outside what the printer feeds: " + Millimetres(kMinSheetHundredthsMm) +
                    " to " + Millimetres(kMaxSheetWidthHundredthsMm) + " mm wide, " +
                    Millimetres(kMinSheetHundredthsMm) + " to " +
                    Millimetres(kMaxSheetLengthHundredthsMm) + " mm long");
  }
  return SheetSize{"", "custom", static_cast<int>(width), static_cast<int>(length)};
}

std::string SheetSizeLabels() {
  std::string labels;
  for (const SheetSize& sheet : kSheetSizes) {
    if (!labels.empty()) labels += ", ";
    labels += sheet.label;
  }
  return labels;
}

std::string DescribeSheet(const SheetSize& sheet) {
  const std::string size =
      Millimetres(sheet.widthHundredthsMm) + " x " + Millimetres(sheet.lengthHundredthsMm) + " mm";
  if (sheet.pwgName[0] == '\0') return "custom " + size;
  return std::string(sheet.label) + " (" + size + ")";
}

PrintableArea PrintableAreaOfSheet(const SheetSize& sheet, int xdpi, int ydpi,
                                   int bitsPerPixel) noexcept {
  return PrintableAreaOf(HundredthsMmToPixels(sheet.widthHundredthsMm, xdpi),
                         HundredthsMmToPixels(sheet.lengthHundredthsMm, ydpi), xdpi, ydpi,
                         bitsPerPixel);
}

}  // namespace inkband::host
