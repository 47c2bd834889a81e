// The printable-area test page, as a PostScript document of the sheet's own
// size (Ghostscript renders it like any document): a frame along the
// printable area's edges; rulers measured from the sheet's edges, in
// millimetres along the top and left, in inches along the bottom and right,
// each tick's number its distance from the sheet's edge; and the sheet's
// name, size, printable area and margins in words. A user checks a
// printer's alignment with it: the frame should lie a margin in from each
// edge, and a ruler read at the paper's edge should show 0.
#pragma once

#include <string>

#include "print/printable_area.h"

namespace inkband::host {

std::string TestPagePostScript(const SheetSize& sheet);

}  // namespace inkband::host
