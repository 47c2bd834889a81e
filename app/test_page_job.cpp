#include "test_page_job.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "document/ghostscript_renderer.h"
#include "document/test_page.h"
#include "print/printable_area.h"

namespace inkband::app {

namespace {

std::mutex folderLock;
std::string folder = "/tmp";

// A new empty file "folder/test-page-XXXXXX" + suffix, or "" (errno set).
std::string NewFile(const std::string& in, const char* suffix) {
  std::vector<char> name(in.begin(), in.end());
  const std::string tail = std::string("/test-page-XXXXXX") + suffix;
  name.insert(name.end(), tail.begin(), tail.end());
  name.push_back('\0');
  const int fd = mkstemps(name.data(), static_cast<int>(std::strlen(suffix)));
  if (fd < 0) return "";
  close(fd);
  return name.data();
}

}  // namespace

void SetTestPageFolder(const std::string& spoolDirectory) {
  const std::lock_guard<std::mutex> hold(folderLock);
  folder = spoolDirectory;
}

const char* MakeTestPage(pappl_printer_t* printer, char* buffer, size_t bufferSize) {
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  const host::SheetSize* sheet = host::FindSheetSize(data.media_ready[0].size_name);
  if (sheet == nullptr) sheet = host::FindSheetSize(data.media_default.size_name);
  if (sheet == nullptr) sheet = &host::kSheetSizes[0];
  std::string in;
  {
    const std::lock_guard<std::mutex> hold(folderLock);
    in = folder;
  }
  const std::string ps = NewFile(in, ".ps");
  const std::string pdf = ps.empty() ? "" : NewFile(in, ".pdf");
  std::string why;
  if (pdf.empty()) {
    why = std::string("cannot write the test page: ") + std::strerror(errno);
  } else if (std::FILE* out = std::fopen(ps.c_str(), "wb"); out == nullptr) {
    why = std::string("cannot write the test page: ") + std::strerror(errno);
  } else {
    const std::string text = host::TestPagePostScript(*sheet);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) {
      why = std::string("cannot write the test page: ") + std::strerror(errno);
    } else {
      host::GhostscriptRenderer pdfwrite({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                          "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf, "-f", ps});
      if (!pdfwrite.error().empty()) {
        why = pdfwrite.error();
      } else if (!pdfwrite.Wait()) {
        why = "the test page could not be made: " + pdfwrite.Message();
      }
    }
  }
  if (!ps.empty()) std::remove(ps.c_str());
  if (!why.empty() || pdf.size() + 1 > bufferSize) {
    if (!pdf.empty()) std::remove(pdf.c_str());
    papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "%s",
                    why.empty() ? "the test page's file name is too long" : why.c_str());
    return nullptr;
  }
  std::snprintf(buffer, bufferSize, "%s", pdf.c_str());
  papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Printing the test page for %s", sheet->label);
  return buffer;
}

}  // namespace inkband::app
