// Whether DNS-SD browsing can work, and a papplDeviceList that leaves it out
// when it cannot. PAPPL 1.3.1 browses DNS-SD through avahi for the
// add-printer page, the devices sub-command and PAPPL-Find-Devices, and
// aborts the process when avahi-daemon does not answer (an assertion on a
// null client), or leaves its DNS-SD lock held when the daemon is merely
// slow to come up. The wrapper (network_discovery.cpp, linked into the
// program so that libpappl's calls reach it) lists USB, file and SNMP
// devices then and says that network discovery is off.
#pragma once

namespace inkband::app {

// True when avahi-daemon answers on the system bus now.
bool NetworkDiscoveryAvailable();

// What a device listing says when DNS-SD is left out.
inline constexpr const char* kDiscoveryOffMessage =
    "network discovery is off: avahi-daemon is not running (USB, file and SNMP devices are "
    "listed; network printers can be added by address)";

}  // namespace inkband::app
