// Reading a whole input file into memory, "-" meaning standard input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inkband::host {

// The file's bytes; throws HostError naming the file when it cannot be opened
// or read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

}  // namespace inkband::host
