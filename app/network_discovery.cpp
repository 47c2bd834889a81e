#include "network_discovery.h"

#include <avahi-client/client.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>
#include <dlfcn.h>
#include <pappl/pappl.h>

#include <cstdio>

namespace inkband::app {

bool NetworkDiscoveryAvailable() {
  AvahiSimplePoll* poll = avahi_simple_poll_new();
  if (poll == nullptr) return false;
  int error = 0;
  // Without AVAHI_CLIENT_NO_FAIL the client fails at once when the daemon
  // (or the bus) is absent, and is running when it returns otherwise.
  AvahiClient* client = avahi_client_new(
      avahi_simple_poll_get(poll), static_cast<AvahiClientFlags>(0),
      [](AvahiClient*, AvahiClientState, void*) {}, nullptr, &error);
  const bool running =
      client != nullptr && avahi_client_get_state(client) == AVAHI_CLIENT_S_RUNNING;
  if (client != nullptr) avahi_client_free(client);
  avahi_simple_poll_free(poll);
  return running;
}

}  // namespace inkband::app

using DeviceListFunction = bool (*)(pappl_devtype_t, pappl_device_cb_t, void*, pappl_deverror_cb_t,
                                    void*);

// Replaces libpappl's papplDeviceList for every caller in the process; the
// library's own function does the listing.
extern "C" __attribute__((visibility("default"))) bool papplDeviceList(pappl_devtype_t types,
                                                                       pappl_device_cb_t cb,
                                                                       void* data,
                                                                       pappl_deverror_cb_t err_cb,
                                                                       void* err_data) {
  static const auto real =
      reinterpret_cast<DeviceListFunction>(dlsym(RTLD_NEXT, "papplDeviceList"));
  if (real == nullptr) return false;
  if ((types & PAPPL_DEVTYPE_DNS_SD) != 0 && !inkband::app::NetworkDiscoveryAvailable()) {
    types = static_cast<pappl_devtype_t>(types & ~static_cast<unsigned>(PAPPL_DEVTYPE_DNS_SD));
    if (err_cb != nullptr) {
      err_cb(inkband::app::kDiscoveryOffMessage, err_data);
    } else {
      std::fprintf(stderr, "%s\n", inkband::app::kDiscoveryOffMessage);
    }
  }
  return real(types, cb, data, err_cb, err_data);
}
