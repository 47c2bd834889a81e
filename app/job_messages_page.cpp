/*
 * Serves a web page with one table row for each of a printer's jobs: number, name, state and
 * message. AddJobMessagesPage registers ServePage under the printer's path and links to it. Each
 * request then finds the printer again by ID and has PAPPL call JobRow for its jobs, with the
 * client as callback data.
 */
#include "job_messages_page.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace inkband::app {

namespace {

const char* StateName(ipp_jstate_t state) {
  switch (state) {
    case IPP_JSTATE_PENDING:
      return "Pending";
    case IPP_JSTATE_HELD:
      return "Held";
    case IPP_JSTATE_PROCESSING:
      return "Printing";
    case IPP_JSTATE_STOPPED:
      return "Stopped";
    case IPP_JSTATE_CANCELED:
      return "Canceled";
    case IPP_JSTATE_ABORTED:
      return "Aborted";
    case IPP_JSTATE_COMPLETED:
      return "Completed";
  }
  // A state outside the cases gives an empty cell, so the caller's %s never receives null.
  return "";
}

// Null text, such as the message of a job that has none, writes nothing and leaves the cell empty.
void Escaped(pappl_client_t* client, const char* text) {
  if (text != nullptr) papplClientHTMLEscape(client, text, std::strlen(text));
}

void JobRow(pappl_job_t* job, void* data) {
  auto* client = static_cast<pappl_client_t*>(data);
  papplClientHTMLPrintf(client, "<tr><td>%d</td><td>", papplJobGetID(job));
  Escaped(client, papplJobGetName(job));
  papplClientHTMLPrintf(client, "</td><td>%s</td><td>", StateName(papplJobGetState(job)));
  Escaped(client, papplJobGetMessage(job));
  papplClientHTMLPuts(client, "</td></tr>\n");
}

bool ServePage(pappl_client_t* client, void* data) {
  // The callback data is the printer's ID stored in the pointer itself, not an address: nothing
  // needs freeing, and a printer deleted since is simply not found.
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(data));
  pappl_printer_t* printer =
      papplSystemFindPrinter(papplClientGetSystem(client), nullptr, id, nullptr);
  if (printer == nullptr) return false;
  papplClientHTMLPrinterHeader(client, printer, "Job messages", 10, nullptr, nullptr);
  papplClientHTMLPuts(client,
                      "<div class=\"row\"><div class=\"col-12\"><table class=\"list\"><thead><tr>"
                      "<th>Job</th><th>Name</th><th>State</th><th>Message</th></tr></thead>"
                      "<tbody>\n");
  papplPrinterIterateAllJobs(printer, JobRow, client, 1, 0);
  papplClientHTMLPuts(client, "</tbody></table></div></div>\n");
  papplClientHTMLPrinterFooter(client);
  return true;
}

}  // namespace

void AddJobMessagesPage(pappl_printer_t* printer) {
  static std::mutex lock;
  static std::set<int> added;  // printer IDs whose page exists
  const int id = papplPrinterGetID(printer);
  {
    const std::lock_guard<std::mutex> hold(lock);
    // Testing and inserting in one step under the lock lets only one of two concurrent callers
    // register the page.
    if (!added.insert(id).second) return;
  }
  char path[256];
  papplPrinterGetPath(printer, "messages", path, sizeof path);
  papplSystemAddResourceCallback(papplPrinterGetSystem(printer), path, "text/html", ServePage,
                                 reinterpret_cast<void*>(static_cast<intptr_t>(id)));
  papplPrinterAddLink(
      printer, "Job messages", path,
      static_cast<pappl_loptions_t>(PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_JOB));
}

}  // namespace inkband::app
