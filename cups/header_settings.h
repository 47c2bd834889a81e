// A job's settings from a page header and the PPD's model code. What the
// PPD's choices put into the header (see inkband.drv):
//   cupsMediaType   media code, one of the plane table's
//   cupsInteger[1]  1 when cupsInteger[0] holds a quality code chosen by name
//   cupsInteger[8]  IPP print quality (3 draft, 4 normal, 5 high; 0 normal),
//                   mapped onto a quality code with planes on the media
//   cupsInteger[2]  1 for the four-plane override
// plus grey from the colour space and 8-line bands at 300 dpi. cupsd does
// not enforce the PPD's constraints, so an empty plane-table cell is refused
// here with a message that names the setting to change.
#pragma once

#include <cups/raster.h>

#include <cstdint>

#include "page_header_check.h"
#include "print/job_choices.h"
#include "print/job_settings.h"

namespace inkband::cups_driver {

// The header's fields as the job decision's plain choices. Throws HostError
// for a four-plane setting or quality-code marker other than 0 or 1.
host::UserChoices ChoicesFromHeader(const cups_page_header2_t& header, const RasterPage& page,
                                    int16_t model);

// The settings the job decision gives those choices. Throws HostError
// "...: choose ..." for a value outside the PPD's choices or a combination
// without planes.
host::JobSettings SettingsFromHeader(const cups_page_header2_t& header, const RasterPage& page,
                                     int16_t model);

}  // namespace inkband::cups_driver
