// The web interface's admin password as the server keeps it: PAPPL's salted
// hash on a "Password" line of the state file, which papplSystemLoadState
// reads at start. The password itself is never stored.
#pragma once

#include <string>

namespace inkband::app {

// Why the password is too weak, or empty when it may be used. The rule is
// the one PAPPL's own security page applies to a new password: at least
// eight characters, with an uppercase and a lowercase letter and a digit.
std::string PasswordWeakness(const std::string& password);

// The state file's text with its admin password hash set to `hash`: the
// system's "Password" line replaced, or added among the system's lines
// (before the first printer) when there is none. Every other line is kept.
std::string StateWithPassword(const std::string& state, const std::string& hash);

// Sets the hash in the state file `path` (created when missing), replacing
// the file in one rename so that a reader sees the old or the new state,
// never part of one. Empty on success, else why it failed.
std::string WritePasswordToState(const std::string& path, const std::string& hash);

}  // namespace inkband::app
