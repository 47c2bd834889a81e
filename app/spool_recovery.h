// The spool and state after a crash. PAPPL 1.3.1 saves each job in the
// state file; on loading it, a job that was printing when the server died
// comes back as "processing" with nothing printing it, keeps its files and
// blocks its printer for good. Before the state is loaded, the state file
// is mended and the spool keeps only the files of jobs still waiting to
// print (pending or held), so that no file of a job half received or half
// printed stays behind.
//
// Mended: a job that was printing (or stopped) is saved as aborted, which
// PAPPL files with the finished jobs; a job saved before its document came
// (no format), at which PAPPL stops loading the printer's jobs, is dropped;
// and a saved active-job limit (earlier versions kept one active job per
// printer), which refuses every waiting job past the first while loading, is
// saved as 0, none, the server's own.
#pragma once

#include <string>
#include <vector>

namespace inkband::app {

// The state file's text, mended.
std::string MendedState(const std::string& stateText);

// The spool files (names in the spool folder) that no waiting job of the
// saved state (the state file's text) needs.
std::vector<std::string> StaleSpoolFiles(const std::string& stateText,
                                         const std::vector<std::string>& spoolFiles);

// Mends the state file and removes the stale spool files; the number of
// files removed.
int RecoverSpool(const std::string& stateFile, const std::string& spoolDirectory);

}  // namespace inkband::app
