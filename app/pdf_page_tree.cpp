/*
 * Measures pages through qpdf on an all-or-nothing basis: one page without a plain size discards
 * the whole list, so the caller does not get a partial one. Numbers are rounded and sides swapped
 * to match what PdfPageSizesOf reads from Ghostscript's report, which makes the two sources
 * interchangeable. Without INKBAND_APP_QPDF the same function is built to return nothing.
 */
#include "pdf_page_tree.h"

#if defined(INKBAND_APP_QPDF)
// Nothing here uses qpdf's old PointerHolder (qpdf/PointerHolder.hh).
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace inkband::app {

#if defined(INKBAND_APP_QPDF)
namespace {

// Ghostscript keeps a box's numbers as floats and prints them with "%f";
// the same rounding here gives the sizes its report gives, to the last digit.
std::optional<double> AsGhostscriptPrints(QPDFObjectHandle number) {
  // For example 595.276 becomes the nearest float, is printed as "595.276001" and is read back as
  // that number.
  double value = 0;
  if (!number.getValueAsNumber(value) || !std::isfinite(value)) return std::nullopt;
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(static_cast<float>(value)));
  return std::strtod(text, nullptr);
}

std::optional<PdfPageSize> SizeOf(QPDFPageObjectHelper& page) {
  // getAttribute also finds a MediaBox or Rotate inherited from a parent node of the page tree.
  // UserUnit is not inheritable, so below it is looked up on the page itself.
  QPDFObjectHandle box = page.getAttribute("/MediaBox", false);
  if (!box.isArray() || box.getArrayNItems() != 4) return std::nullopt;
  double corner[4];
  for (int i = 0; i < 4; ++i) {
    const std::optional<double> value = AsGhostscriptPrints(box.getArrayItem(i));
    if (!value) return std::nullopt;
    corner[i] = *value;
  }
  PdfPageSize size{std::abs(corner[2] - corner[0]), std::abs(corner[3] - corner[1])};
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  if (page.getObjectHandle().hasKey("/UserUnit")) return std::nullopt;
  QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
  if (!rotate.isNull()) {
    long long turn = 0;
    if (!rotate.getValueAsInt(turn) || turn % 90 != 0) return std::nullopt;
    if ((turn / 90) % 2 != 0) std::swap(size.width, size.height);
  }
  return size;
}

}  // namespace

std::optional<std::vector<PdfPageSize>> PdfPageSizesFromPageTree(const std::string& path) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // With recovery off, a damaged file throws instead of being rebuilt, and the catch below turns
    // that into no answer.
    pdf.setAttemptRecovery(false);
    pdf.processFile(path.c_str());
    std::vector<PdfPageSize> sizes;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      const std::optional<PdfPageSize> size = SizeOf(page);
      if (!size) return std::nullopt;
      sizes.push_back(*size);
    }
    // Warnings are checked last because walking the pages can raise them as well.
    if (sizes.empty() || pdf.anyWarnings()) return std::nullopt;
    return sizes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
#else
// Built without libqpdf: every document's sizes come from Ghostscript.
std::optional<std::vector<PdfPageSize>> PdfPageSizesFromPageTree(const std::string&) {
  return std::nullopt;
}
#endif

}  // namespace inkband::app
