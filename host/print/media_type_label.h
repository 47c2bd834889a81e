// What a media code prints, as print dialogs label the media type: its inks
// and levels at each quality code that has planes, from the plane table. The
// CUPS driver's PPDs and the printer application label their media types
// with it, so a user reads the same names through both.
#pragma once

#include <cstdint>
#include <string>

namespace inkband::host {

// The words a label is made of, in one language.
struct LabelLanguage {
  const char* code;         // "en", "de", "pt_BR", as ppdc and PAPPL name languages
  const char* plainPaper;   // "Plain paper"
  const char* media;        // "Media", before the code
  const char* alternative;  // "or", between what models differ in
  const char* levels;       // "{}-level": {} stands for the count
};

// English first, then the languages the PPDs also carry.
extern const LabelLanguage kLabelLanguages[9];

// "Media 29, CMYKcmR or CMYKcm 6-level (Q0); CMYKcm 5-level (Q15)": in
// colour, over every model ("or" where the models differ); media code 0 is
// "Plain paper". The quality codes are named as the CUPS driver's
// quality-code choices are. No ':' or '/', which end a PPD choice's text,
// and at most 80 bytes, a PPD choice text's limit: where the label would be
// longer, 6 levels, which most planes have, go unsaid.
// In a language other than English, the same label in its words; where even
// without the usual levels the label would pass 80 bytes, the inks go
// unsaid too ("Media 33 (Q0; Q5, Q10; Q15)").
std::string MediaTypeLabel(int16_t mediaCode, const LabelLanguage& language = kLabelLanguages[0]);

}  // namespace inkband::host
