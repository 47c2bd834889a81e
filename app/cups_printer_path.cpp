// CUPS clients address a printer as /printers/NAME: `lp -h HOST:PORT -d NAME`
// creates its job at the printer's own URI but sends the document, and a
// cancel, to /printers/NAME, which PAPPL 1.3.1 does not know, so the job
// stayed held for ever. This papplSystemFindPrinter, linked into the program
// so that libpappl's lookups reach it, reads /printers/NAME[/...] as
// /ipp/print/NAME[/...] and leaves every other path to the library.
#include <dlfcn.h>
#include <pappl/pappl.h>

#include <cstring>
#include <string>

using FindPrinterFunction = pappl_printer_t* (*)(pappl_system_t*, const char*, int, const char*);

extern "C" __attribute__((visibility("default"))) pappl_printer_t* papplSystemFindPrinter(
    pappl_system_t* system, const char* resource, int printer_id, const char* device_uri) {
  static const auto real =
      reinterpret_cast<FindPrinterFunction>(dlsym(RTLD_NEXT, "papplSystemFindPrinter"));
  if (real == nullptr) return nullptr;
  constexpr const char kCupsPrefix[] = "/printers/";
  constexpr size_t kCupsPrefixLength = sizeof kCupsPrefix - 1;
  if (resource != nullptr && std::strncmp(resource, kCupsPrefix, kCupsPrefixLength) == 0 &&
      resource[kCupsPrefixLength] != '\0') {
    const std::string own = std::string("/ipp/print/") + (resource + kCupsPrefixLength);
    return real(system, own.c_str(), printer_id, device_uri);
  }
  return real(system, resource, printer_id, device_uri);
}
