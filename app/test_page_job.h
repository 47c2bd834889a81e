// The web interface's "Print Test Page": the printable-area test page
// (host/document) for the sheet the printer has ready, made into a PDF in
// the spool folder, where PAPPL removes it once the job is done.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <string>

namespace inkband::app {

// The spool folder the test pages are written to; set before the server
// takes requests.
void SetTestPageFolder(const std::string& spoolDirectory);

// The driver's testpage_cb: the test page's file name in buffer, or null
// (with the reason in the printer's log) when it cannot be made.
const char* MakeTestPage(pappl_printer_t* printer, char* buffer, size_t bufferSize);

}  // namespace inkband::app
