// What a media code prints, as print dialogs label the media type: its inks
// and levels at each quality code that has planes, from the plane table. The
// CUPS driver's PPDs and the printer application label their media types
// with it, so a user reads the same names through both.
#pragma once

#include <cstdint>
#include <string>

namespace inkband::host {

// "Media 29, CMYKcmR or CMYKcm 6-level (Q0); CMYKcm 5-level (Q15)": in
// colour, over every model ("or" where the models differ); media code 0 is
// "Plain paper". The quality codes are named as the CUPS driver's
// quality-code choices are. No ':' or '/', which end a PPD choice's text,
// and at most 80 bytes, a PPD choice text's limit: where the label would be
// longer, 6 levels, which most planes have, go unsaid.
std::string MediaTypeLabel(int16_t mediaCode);

}  // namespace inkband::host
