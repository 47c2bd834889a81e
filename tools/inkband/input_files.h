// The inputs of a job, checked by name before any output is opened: a name
// that cannot be read fails at once (an output that is a FIFO would
// otherwise wait for its reader first), and an output that is one of the
// inputs is refused, as it would be overwritten while it is read.
#pragma once

#include <string>
#include <vector>

namespace inkband::tool {

// Throws HostError "NAME: cannot open (reason)" or "NAME: cannot read
// (reason)" for an input that is missing, unreadable or a directory, and
// "OUTPUT: is the input NAME too; ..." when output ("-" standard output)
// stands for the same file as an input ("-" standard input). Opens nothing,
// so an input that is a FIFO is not waited for here.
void CheckInputFiles(const std::vector<std::string>& inputs, const std::string& output);

}  // namespace inkband::tool
