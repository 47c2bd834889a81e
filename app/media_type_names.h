// The names the media types go by on the web pages and for IPP clients that
// read the printer's strings: what each media code prints
// (host MediaTypeLabel, the CUPS driver's PPDs say the same), or the name the
// administrator gave it with -o media-type-names=FILE, one "KEYWORD NAME"
// line per media type ("media-28 Glossy photo paper"; # starts a comment).
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "print/media_type_label.h"

namespace inkband::app {

inline constexpr const char* kMediaTypeNamesOption = "media-type-names";

// The strings-file text ("media-type.media-28" = "...";) of every listed
// media type, the labels in the language's words (the administrator's names
// as given). Throws HostError "FILE:LINE: problem" for a file that cannot be
// read or a line that names no listed media type.
std::string MediaTypeStrings(const char* namesFile,
                             const host::LabelLanguage& language = host::kLabelLanguages[0]);

// Adds them to the system for every language PAPPL's web pages come in, each
// in its words.
// Reports a fault on standard error and returns false.
bool AddMediaTypeNames(pappl_system_t* system, const char* namesFile);

}  // namespace inkband::app
