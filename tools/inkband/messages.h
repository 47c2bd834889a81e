// The program's lines on standard error: errors and warnings, one line each,
// "inkband: " first. What a file or the command line put into them (a name,
// a header field) reaches the terminal escaped, never as control bytes.
#pragma once

#include <string>

namespace inkband::tool {

// "inkband: TEXT": an error, or the summary of a job.
void Say(const std::string& text);
// "inkband: warning: TEXT".
void SayWarning(const std::string& text);

}  // namespace inkband::tool
