// Page lists as a user writes them ("1-3,7", "2-"): pages counted from 1,
// single pages and ranges (a range open at its end runs to the last page),
// separated by commas.
#pragma once

#include <string>
#include <string_view>

namespace inkband::host {

// The list sorted, with overlapping and adjacent ranges joined ("7,1-3,2"
// gives "1-3,7"): Ghostscript takes a page list only in that form. Throws
// HostError saying what is accepted.
std::string CanonicalPageList(std::string_view text);

}  // namespace inkband::host
