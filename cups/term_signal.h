// Cancelling a job: cupsd sends SIGTERM. The handler only raises a flag; it
// is installed without SA_RESTART so that a read waiting for raster returns
// and the filter ends the page in hand, then the job, and exits 0. SIGPIPE
// is ignored: a closed output shows up as a failed write instead.
#pragma once

#include <csignal>

namespace inkband::cups_driver {

// Installs the handlers. Returns the flag, non-zero once SIGTERM arrived.
const volatile std::sig_atomic_t* CatchTermination() noexcept;

}  // namespace inkband::cups_driver
