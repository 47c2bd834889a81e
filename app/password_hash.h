// The admin password's salted hash in PAPPL's form, "NONCE~SHA256HEX" with
// the SHA-256 of "NONCE:PASSWORD", and the check of a password against it.
//
// PAPPL 1.3.1's own papplSystemHashPassword keeps the whole stored hash as
// the nonce when asked to check a password against it (it cuts the salt at
// ':', which its hashes do not contain), so the result only begins with the
// stored hash; its comparison then looks no further than the shorter of the
// two and every password logs in to the web interface. password_hash_hook.cpp
// puts PasswordHash in its place.
#pragma once

#include <optional>
#include <string>

namespace inkband::app {

// The hash of `password`: with the nonce of `salt` (a stored hash, whose
// nonce is what precedes '~'), or with a new random nonce when `salt` is
// null or holds no '~'. Nothing when the system gives no random bytes or
// libcups cannot hash.
std::optional<std::string> PasswordHash(const char* salt, const std::string& password);

}  // namespace inkband::app
