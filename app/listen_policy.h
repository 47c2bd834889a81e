// Where the server listens and who may administer it. It listens on the
// loopback interface unless -o listen-hostname names another address (or *
// for every interface). Beyond loopback, administration (adding and deleting
// printers, defaults, the security page) needs a user of the admin group who
// logs in through PAM: without an authentication service PAPPL would let
// the first remote visitor of the security page set the password.
#pragma once

#include <string>

namespace inkband::app {

inline constexpr const char* kDefaultAuthService = "inkband-printer-app";  // PAM service
inline constexpr const char* kDefaultAdminGroup = "lpadmin";

struct ListenPolicy {
  std::string listenHost;   // for papplSystemAddListeners; empty: every interface
  std::string authService;  // empty: none (loopback only)
  std::string adminGroup;   // empty: PAPPL's default
};

// True for names that reach loopback only: localhost, 127.x.x.x, ::1.
bool IsLoopbackName(const std::string& host);

// The policy for -o listen-hostname, -o auth-service and -o admin-group
// (each may be null).
ListenPolicy ListenPolicyOf(const char* listenHostname, const char* authService,
                            const char* adminGroup);

}  // namespace inkband::app
