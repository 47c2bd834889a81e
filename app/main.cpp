// inkband-printer-app: an IPP Everywhere printer application for the inkband
// printers. papplMainloop supplies the sub-commands (server, add, devices,
// drivers, printers, submit, status, shutdown, ...) and the web interface;
// this file names the drivers and creates the system with its PDF filter.
#include <pappl/pappl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "driver_catalog.h"
#include "held_jobs.h"
#include "image_filter.h"
#include "job_callbacks.h"
#include "job_messages_page.h"
#include "listen_policy.h"
#include "media_type_names.h"
#include "pdf_filter.h"
#include "print/halftone_pool.h"
#include "raster_file_filter.h"
#include "set_password_command.h"
#include "spool_recovery.h"
#include "system_paths.h"
#include "test_page_job.h"

namespace {

using namespace inkband::app;

constexpr const char* kVersion = "0.1.0";
// PAPPL 1.3.1 needs a footer: without one the first web page crashes it.
constexpr const char* kFooter =
    "inkband printer application "
    "0.1.0"
    " &middot; prints PDF, PWG and Apple raster, PNG and JPEG";

bool DriverCallback(pappl_system_t* system, const char* driverName, const char* deviceUri,
                    const char* deviceId, pappl_pr_driver_data_t* data, ipp_t** attrs,
                    void* context) {
  (void)system;
  (void)deviceUri;
  (void)deviceId;
  (void)context;
  const std::optional<int> model = ModelOfDriver(driverName);
  if (!model) return false;
  FillDriverData(*model, *data, *attrs);
  return true;
}

// A printer whose IEEE 1284 device ID names one of the models gets its driver.
const char* AutoAddCallback(const char* deviceInfo, const char* deviceUri, const char* deviceId,
                            void* context) {
  (void)deviceInfo;
  (void)deviceUri;
  (void)context;
  if (deviceId == nullptr) return nullptr;
  const std::string id = deviceId;
  if (id.find("MFG:inkband;") == std::string::npos) return nullptr;
  for (const pappl_pr_driver_t& driver : kDrivers) {
    const std::string model = std::string("MDL:") + (driver.name + 8) + ";";
    if (id.find(model) != std::string::npos) return driver.name;
  }
  return nullptr;
}

// Every job is taken and queued: the printer's jobs print one at a time
// (job_start.cpp), so PAPPL's limit on active jobs, which answers
// server-error-busy beyond it, is lifted (0, PAPPL's own default for a
// system of several printers).
void QueueJobs(pappl_printer_t* printer, void* context) {
  (void)context;
  papplPrinterSetMaxActiveJobs(printer, 0);
  ReportSupplies(printer);
  AddJobMessagesPage(printer);
}

pappl_loglevel_t LogLevelOf(const char* name) {
  const std::string s = name != nullptr ? name : "";
  return s == "debug"   ? PAPPL_LOGLEVEL_DEBUG
         : s == "warn"  ? PAPPL_LOGLEVEL_WARN
         : s == "error" ? PAPPL_LOGLEVEL_ERROR
         : s == "fatal" ? PAPPL_LOGLEVEL_FATAL
                        : PAPPL_LOGLEVEL_INFO;
}

// papplMainloop asks for a system for the server and for the drivers
// sub-command; the latter only lists drivers, so it gets no listener, no
// folders and no saved state.
pappl_system_t* SystemCallback(int numOptions, cups_option_t* options, void* context) {
  const CommandLine& line = *static_cast<const CommandLine*>(context);
  const bool serving = line.subcommand != "drivers";
  if (const char* t = cupsGetOption(kHalftoneThreadsOption, numOptions, options); t != nullptr) {
    const std::optional<int> threads = inkband::host::HalftoneThreadsFromText(t);
    if (!threads) {
      std::fprintf(stderr, "inkband-printer-app: %s=%s is not a thread count from 1 to %d\n",
                   kHalftoneThreadsOption, t, inkband::host::kMaxHalftoneThreads);
      return nullptr;
    }
    SetHalftoneThreads(*threads);
  }
  const SystemPaths paths = ChoosePaths(numOptions, options);
  if (serving && !MakeFolders(paths)) {
    std::perror("inkband-printer-app: cannot create the state and spool folders");
    return nullptr;
  }
  const char* value = cupsGetOption("server-port", numOptions, options);
  const int port = value != nullptr ? std::atoi(value) : 0;
  const ListenPolicy policy = ListenPolicyOf(cupsGetOption("listen-hostname", numOptions, options),
                                             cupsGetOption("auth-service", numOptions, options),
                                             cupsGetOption("admin-group", numOptions, options));
  pappl_system_t* system = papplSystemCreate(
      static_cast<pappl_soptions_t>(PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE |
                                    PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_SECURITY),
      "inkband printer application", port, "_print,_universal",
      // Without a spool folder PAPPL makes one, papplPID.d, in the
      // temporary folder and leaves it there; the temporary folder itself
      // exists already.
      serving ? paths.spoolDirectory.c_str() : papplGetTempDir(), paths.logFile.c_str(),
      serving ? LogLevelOf(cupsGetOption("log-level", numOptions, options)) : PAPPL_LOGLEVEL_FATAL,
      policy.authService.empty() ? nullptr : policy.authService.c_str(), false);
  if (system == nullptr) return nullptr;
  if (!AddMediaTypeNames(system, cupsGetOption(kMediaTypeNamesOption, numOptions, options))) {
    papplSystemDelete(system);
    return nullptr;
  }
  papplSystemSetPrinterDrivers(system, static_cast<int>(std::size(kDrivers)),
                               const_cast<pappl_pr_driver_t*>(kDrivers), AutoAddCallback, QueueJobs,
                               DriverCallback, nullptr);
  if (!serving) return system;

  papplSystemAddListeners(system, policy.listenHost.empty() ? nullptr : policy.listenHost.c_str());
  if (!policy.adminGroup.empty()) papplSystemSetAdminGroup(system, policy.adminGroup.c_str());
  if (const char* host = cupsGetOption("server-hostname", numOptions, options); host != nullptr) {
    papplSystemSetHostName(system, host);
  }
  // PAPPL points libcups at CUPS's own key folder (/etc/cups/ssl as root);
  // the server's self-signed key belongs in its state folder.
  char hostName[256];
  cupsSetServerCredentials(paths.tlsDirectory.c_str(),
                           papplSystemGetHostName(system, hostName, sizeof hostName), 1);
  // Converting to the printer's own format puts these filters ahead of
  // PAPPL's built-in PNG and JPEG ones.
  papplSystemAddMIMEFilter(system, "application/pdf", kStreamFormat, PrintPdf, nullptr);
  papplSystemAddMIMEFilter(system, "image/png", kStreamFormat, PrintImage, nullptr);
  papplSystemAddMIMEFilter(system, "image/jpeg", kStreamFormat, PrintImage, nullptr);
  // Raster documents that waited in the spool for their turn.
  papplSystemAddMIMEFilter(system, "image/pwg-raster", kStreamFormat, PrintRasterFile, nullptr);
  papplSystemAddMIMEFilter(system, "image/urf", kStreamFormat, PrintRasterFile, nullptr);
  papplSystemSetMIMECallback(system, DocumentFormatOf, nullptr);
  SetTestPageFolder(paths.spoolDirectory);
  // PAPPL keeps the pointer for the life of the system.
  static const std::string labels = VendorOptionLabels();
  papplSystemAddStringsData(system, "/inkband-en.strings", "en", labels.c_str());
  papplSystemAddMIMEFilter(system, "application/octet-stream", kStreamFormat, RefuseUnknownFormat,
                           nullptr);
  // papplMainloop sets the footer (kFooter) once this returns.
  static std::string stateFile;  // PAPPL keeps the pointer for the life of the system
  stateFile = paths.stateFile;
  papplSystemSetSaveCallback(system, reinterpret_cast<pappl_save_cb_t>(papplSystemSaveState),
                             const_cast<char*>(stateFile.c_str()));
  // The spool holds no file but those of jobs still waiting to print.
  if (const int stale = RecoverSpool(paths.stateFile, paths.spoolDirectory); stale > 0) {
    papplLog(system, PAPPL_LOGLEVEL_INFO,
             "Removed %d spool file(s) of jobs the last run did not finish", stale);
  }
  papplSystemLoadState(system, stateFile.c_str());
  // A state written by set-password alone names no service yet.
  if (char name[256]; papplSystemGetDNSSDName(system, name, sizeof name) == nullptr) {
    papplSystemSetDNSSDName(system, "inkband printer application");
  }
  papplSystemIteratePrinters(system, QueueJobs, nullptr);
  // Also starts the jobs loaded pending, once the system runs.
  WatchHeldJobs(system);
  return system;
}

}  // namespace

int main(int argc, char* argv[]) {
  // A client that goes away mid-response must cost its connection, not the
  // server.
  std::signal(SIGPIPE, SIG_IGN);
  const CommandLine line = ReadCommandLine(std::vector<std::string>(argv, argv + argc));
  if (const std::string refusal = RefusalOf(line); !refusal.empty()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], refusal.c_str());
    return 1;
  }
  const int status =
      papplMainloop(argc, argv, kVersion, kFooter, static_cast<int>(std::size(kDrivers)),
                    const_cast<pappl_pr_driver_t*>(kDrivers), AutoAddCallback, DriverCallback,
                    kSetPasswordCommand, RunSetPassword, SystemCallback, nullptr,
                    const_cast<CommandLine*>(&line));
  // PAPPL's usage lists its own sub-commands only.
  if (line.help) {
    std::printf(
        "\nSub-command of this application:\n"
        "  %s     Set the web interface's admin password (as root, server stopped;\n"
        "                   read from the terminal or standard input).\n",
        kSetPasswordCommand);
  }
  return status;
}
