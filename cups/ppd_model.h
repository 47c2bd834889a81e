// The model code of a queue: the *cupsModelNumber of its PPD (410 to 413).
#pragma once

#include <cstdint>

namespace inkband::cups_driver {

// Throws HostError when path is null (no PPD), the file cannot be read as
// a PPD, or its model number is not one of the four.
int16_t ModelFromPpd(const char* path);

}  // namespace inkband::cups_driver
