/*
 * Works out the listening policy in a fixed order: the host, then whether it is loopback, which
 * decides the default service, which in turn decides the default group.
 */
#include "listen_policy.h"

namespace inkband::app {

bool IsLoopbackName(const std::string& host) {
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  // 127.0.0.0/8, written as an address (a name may start with 127. too).
  return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

ListenPolicy ListenPolicyOf(const char* listenHostname, const char* authService,
                            const char* adminGroup) {
  ListenPolicy policy;
  const std::string host = listenHostname != nullptr ? listenHostname : "localhost";
  policy.listenHost = host == "*" ? "" : host;
  // An empty host, from * or an empty option, means every interface and so never counts as
  // loopback.
  const bool loopback = !policy.listenHost.empty() && IsLoopbackName(policy.listenHost);
  if (authService != nullptr && *authService != '\0') {
    policy.authService = authService;
  } else if (!loopback) {
    policy.authService = kDefaultAuthService;
  }
  // Naming a service on loopback also brings in the default group.
  if (adminGroup != nullptr && *adminGroup != '\0') {
    policy.adminGroup = adminGroup;
  } else if (!policy.authService.empty()) {
    policy.adminGroup = kDefaultAdminGroup;
  }
  return policy;
}

}  // namespace inkband::app
