// Each page's size read from the PDF's own page tree (libqpdf), in the
// form Ghostscript's -dPDFINFO reports it, so that a job need not start
// Ghostscript once more only to learn its page sizes. Any doubt (a file
// qpdf must repair or warns about, a missing or odd MediaBox, a Rotate that
// is not a quarter turn multiple, a UserUnit) gives nothing, and the caller
// asks Ghostscript as before. A build without libqpdf always gives nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pdf_filter.h"

namespace inkband::app {

std::optional<std::vector<PdfPageSize>> PdfPageSizesFromPageTree(const std::string& path);

}  // namespace inkband::app
