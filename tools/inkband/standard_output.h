// Standard output, checked: every write and the final flush and close are
// errors the user hears of (a full disk, a closed descriptor, a pipe whose
// reader has gone), never a silent success.
#pragma once

#include <string>

namespace inkband::tool {

// Keeps descriptors 0 to 2 taken, so that no file the tool opens becomes its
// standard output when the caller closed it; writes to a closed standard
// output then fail as they should.
void GuardStandardStreams();

// Throws HostError "standard output: cannot write (reason)".
void PutOut(const std::string& text);

// Hands what was put so far on (a reader of a pipe sees each page as it
// ends); throws HostError as PutOut does.
void FlushOut();

// Flushes and closes standard output; throws HostError as PutOut does.
void FinishStandardOutput();

}  // namespace inkband::tool
