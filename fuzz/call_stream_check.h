// The check at every close of the call-sequence fuzzer: the job's stream read
// back and compared, page by page and band by band, with the model's pages.
#pragma once

#include "call_model.h"

namespace inkband::fuzzing {

void CheckStream(const Model& model, long step);

}  // namespace inkband::fuzzing
