// How many threads the filter halftones on. The PPD does not say: the
// count belongs to the machine, not the printer, so an administrator sets
// it for every queue in the filters' environment (cupsd.conf:
// `SetEnv INKBAND_THREADS 4`), and a job may ask for its own with
// `lp -o inkband-threads=N`. Neither given: the tool's default, one thread
// per core and at most one per inked plane. Every count prints the same
// bytes.
#pragma once

#include "raster_filter.h"

namespace inkband::cups_driver {

inline constexpr const char* kThreadsOption = "inkband-threads";
inline constexpr const char* kThreadsVariable = "INKBAND_THREADS";

// The thread count for the job's options (argv[5]) and the environment's
// value (either may be null): the option first, then the environment, then
// 0 (the default). A value that is not a count from 1 to 256 is named in a
// WARNING line and passed over.
int FilterThreads(const char* jobOptions, const char* environment, FilterMessages& messages);

}  // namespace inkband::cups_driver
