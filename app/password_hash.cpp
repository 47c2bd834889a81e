/*
 * One nonce, cut from a stored hash or freshly drawn, goes both into the hashed text and in front
 * of the result, so hashing the same password again with the stored result as salt reproduces that
 * result.
 */
#include "password_hash.h"

#include <cups/cups.h>
#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace inkband::app {

std::optional<std::string> PasswordHash(const char* salt, const std::string& password) {
  std::string nonce;
  if (const char* tilde = salt != nullptr ? std::strchr(salt, '~') : nullptr; tilde != nullptr) {
    nonce.assign(salt, static_cast<size_t>(tilde - salt));
  } else {
    uint32_t random[2];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      return std::nullopt;
    }
    // Two 32-bit words at eight hex digits each make 16 characters, plus the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random[0], random[1]);
    nonce = text;
  }
  const std::string hashed = nonce + ":" + password;
  unsigned char digest[32];
  if (cupsHashData("sha2-256", hashed.data(), hashed.size(), digest, sizeof digest) !=
      static_cast<ssize_t>(sizeof digest)) {
    return std::nullopt;
  }
  char hex[2 * sizeof digest + 1];
  cupsHashString(digest, sizeof digest, hex, sizeof hex);
  return nonce + "~" + hex;
}

}  // namespace inkband::app
