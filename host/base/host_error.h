// Errors of the host side (image readers, job settings, the print pipeline,
// the stream inspector). The message is one line meant for the user; where a
// file is involved it starts with the file's name.
#pragma once

#include <stdexcept>
#include <string>

namespace inkband::host {

class HostError : public std::runtime_error {
 public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace inkband::host
