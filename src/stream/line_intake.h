// Line intake: one raster line of every plane into the band stores, with the
// bands it completes written into the command chain.
#pragma once

#include <cstdint>

#include "inkband/output.h"
#include "job/output_context.h"

namespace inkband {

// Takes one line: writes the page header on the page's first call, stores
// the encoded line of every plane with ink at the band position that its line
// number gives, writes every band that this completes, and on success
// describes the chain in list.
//
// Results: 0; 0xff80 when the line does not fit its band (the band body of
// some plane would exceed 65535 bytes); 0xff94 when a buffer could not be
// allocated. On either failure nothing of the line is stored and list is not
// touched; bands completed before a failed allocation stay in the chain and
// reach the host with the next list, and the page state is such that sending
// the same line again gives the stream of a run without the failure.
uint16_t TakeLine(OutputContext* context, const LineInput& line, OutputList* list) noexcept;

}  // namespace inkband
