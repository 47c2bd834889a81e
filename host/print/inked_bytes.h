// Whether a packed plane line has any dot: a plane line without one is
// handed to the library as blank. The scan ORs whole 64-byte blocks, built
// for each vector path, and stops at the first block with a dot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "print/host_vector_path.h"

namespace inkband::host {

// Whether any of the size bytes is not zero.
bool AnyInked(const uint8_t* bytes, size_t size,
              HostVectorPath path = BestHostVectorPath()) noexcept;

}  // namespace inkband::host
