// Writing a complete band as commands, and the end of a page.
#pragma once

#include "job/output_context.h"

namespace inkband {

// Writes the current band into the chain and empties the band store. A band
// in which no plane has a line is not written: it only counts towards the
// raster skip in front of the next band with ink. A band with ink gets that
// skip, the page's colour list when it is the page's first band with ink,
// and one ESC ( F per plane.
//
// All or nothing: null when a buffer could not be allocated, and then the
// chain, the pending skip count, the pending colour list and the band are as
// they were before the call.
ChainNode* FlushBand(OutputContext* context, ChainNode* current) noexcept;

// Writes the page's last, partly filled band behind whatever the chain still
// holds and describes the chain in the job's OutputList. 0, or 0xff94 when a
// buffer could not be allocated; the list then has count 0, the chain is
// emptied and the band is left unwritten in the store.
uint16_t FinishPage(OutputContext* context) noexcept;

}  // namespace inkband
