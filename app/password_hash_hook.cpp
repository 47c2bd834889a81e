// libpappl's web login and security page check the admin password through
// papplSystemHashPassword; this definition, linked into the program and
// exported so that libpappl's own calls reach it, hashes as PAPPL does but
// takes the nonce of a stored hash correctly (password_hash.h says why).
#include <pappl/pappl.h>

#include <cstring>

#include "password_hash.h"

extern "C" __attribute__((visibility("default"))) char* papplSystemHashPassword(
    pappl_system_t* system, const char* salt, const char* password, char* buffer, size_t bufsize) {
  if (buffer != nullptr && bufsize > 0) *buffer = '\0';
  if (system == nullptr || password == nullptr || buffer == nullptr) return nullptr;
  const std::optional<std::string> hash = inkband::app::PasswordHash(salt, password);
  if (!hash || hash->size() >= bufsize) return nullptr;
  std::memcpy(buffer, hash->c_str(), hash->size() + 1);
  return buffer;
}
