// Command-stream pieces for tests that build streams by hand: joining parts,
// and the commands of the default job (model 1, band height 16) that the
// inspector's tests start their streams with.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace inkband::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

namespace stream_bytes {

// The job's opening commands, 19 bytes.
inline const Bytes kHeader = {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01,
                              0x00, 0x10, 0x1B, 0x28, 0x72, 0x02, 0x00, 0x62, 0x00};
// Colour lists: black alone (6 bytes), and the six inks.
inline const Bytes kBlack = {0x1B, 0x28, 0x4C, 0x01, 0x00, 'K'};
inline const Bytes kSix = {0x1B, 0x28, 0x4C, 0x06, 0x00, 'C', 'M', 'Y', 'K', 'c', 'm'};
// A band command with no lines.
inline const Bytes kEmpty = {0x1B, 0x28, 0x46, 0x00, 0x00};

}  // namespace stream_bytes
}  // namespace inkband::testing
