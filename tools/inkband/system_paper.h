// The paper the system is set to, as libpaper reads it: the PAPERSIZE
// variable, else the file PAPERCONF names or /etc/papersize. A4 when nothing
// is set, or when the system's paper is not one the printer takes.
#pragma once

#include <string>

namespace inkband::tool {

// A paper as --paper takes it: a listed size's label ("A4") or a custom
// "WxHmm".
std::string SystemPaper();

}  // namespace inkband::tool
