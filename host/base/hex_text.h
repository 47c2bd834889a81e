// Numbers in hexadecimal for the host's messages, in the two forms they take.
#pragma once

#include <cstdio>
#include <string>

namespace inkband::host {

// A value as a C literal with at least `digits` digits: HexValue(0x5a) is
// "0x5a", HexValue(0xff94, 4) "0xff94".
inline std::string HexValue(unsigned value, int digits = 2) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*x", digits, value);
  return text;
}

// A byte as a dump shows it: HexByte(0x5a) is "5A".
inline std::string HexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xffu);
  return text;
}

}  // namespace inkband::host
