#include "file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host_error.h"

namespace inkband::host {

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  const bool standardInput = path == "-";
  std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw HostError(path + ": cannot open (" + std::strerror(errno) + ")");
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  if (!standardInput) std::fclose(file);
  if (failed) throw HostError(path + ": cannot read (" + std::strerror(error) + ")");
  return bytes;
}

}  // namespace inkband::host
