// A web page per printer that lists its jobs with what their messages say:
// PAPPL's own job list shows "Aborted at 10:42" and nothing of why.
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

// Adds the printer's "Job messages" page (PRINTER/messages) and its link,
// once per printer.
void AddJobMessagesPage(pappl_printer_t* printer);

}  // namespace inkband::app
