#include "system_paper.h"

#include <paper.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/host_error.h"
#include "print/sheet_size_names.h"

namespace inkband::tool {

namespace {

constexpr const char* kSystemPaperFile = "/etc/papersize";

// Whether the user or the system names a paper at all: libpaper would
// otherwise answer with its own built-in default.
bool PaperIsSet() {
  const char* size = std::getenv("PAPERSIZE");
  if (size != nullptr && size[0] != '\0') return true;
  const char* conf = std::getenv("PAPERCONF");
  std::error_code error;
  return std::filesystem::exists(conf != nullptr && conf[0] != '\0' ? conf : kSystemPaperFile,
                                 error);
}

// The paper libpaper names, as --paper takes it, or empty.
std::string Named(const char* name) {
  if (const host::SheetSize* listed = host::FindSheetSizeNamed(name)) return listed->label;
  const struct paper* info = paperinfo(name);
  if (info == nullptr) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%.1fx%.1fmm", paperpswidth(info) * 25.4 / 72,
                paperpsheight(info) * 25.4 / 72);
  return text;
}

}  // namespace

std::string SystemPaper() {
  std::string paper = host::kDefaultSheet.label;
  if (!PaperIsSet() || paperinit() != 0) return paper;
  if (char* name = systempapername()) {
    const std::string named = Named(name);
    std::free(name);
    try {
      if (!named.empty()) {
        host::ParseSheetSize(named);
        paper = named;
      }
    } catch (const host::HostError&) {
      // Not a paper the printer takes: A4 stays the default.
    }
  }
  paperdone();
  return paper;
}

}  // namespace inkband::tool
