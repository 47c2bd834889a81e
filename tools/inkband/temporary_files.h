// Temporary files that must not outlive the program: each is removed when
// its owner is done with it, and all of them when a signal ends the program
// (every one that can be caught: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
// the timers, SIGSEGV and the other faults; the signal then ends it as it
// would have).
#pragma once

#include <string>

namespace inkband::tool {

// Creates an empty file DIRECTORY/.inkband-XXXXXX of mode 0600 and returns
// its descriptor, its name in *name; -1 with errno set when it cannot. The
// name is short whatever the directory holds, so any final name fits beside
// it.
int CreateTemporaryFile(const std::string& directory, std::string* name);

// Renames the file over target and stops tracking it; false with errno set
// when the rename fails (the file is then still tracked).
bool RenameTemporaryFile(const std::string& name, const std::string& target);

// Removes the file and stops tracking it.
void RemoveTemporaryFile(const std::string& name);

}  // namespace inkband::tool
