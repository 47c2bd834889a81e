// The pages of a PDF or PostScript document as image rows, one page at a
// time: Ghostscript renders each at the job's resolution on a sheet of a
// given size in pixels (a page of another size is fitted to it, a landscape
// page on a portrait sheet turned anticlockwise), and its rows are read from
// the pipe as they are printed, so memory stays the same for any page count.
#pragma once

#include <memory>
#include <string>

#include "document/ghostscript_renderer.h"
#include "document/pnm_pages.h"
#include "image/image_rows.h"

namespace inkband::host {

// Whether a file starts as a PDF ("%PDF-") or PostScript ("%!") document.
// False for a file that cannot be read (its reader then says why).
bool IsDocumentFile(const std::string& path);

class DocumentPages {
 public:
  // Starts Ghostscript on the document; pageList, canonical (page_list.h),
  // or empty for every page. Throws HostError "PATH: reason" when
  // Ghostscript cannot be started (naming the package when it is missing).
  DocumentPages(const std::string& path, int width, int height, int dpi, bool grey,
                const std::string& pageList);
  ~DocumentPages();
  DocumentPages(const DocumentPages&) = delete;
  DocumentPages& operator=(const DocumentPages&) = delete;

  // The next page's rows, valid until the next call, or null after the
  // last. Throws HostError "PATH: ..." with Ghostscript's own message when
  // it could not render the document, or when it gave no page at all.
  ImageRows* Next();

 private:
  class PageRows;

  std::string path_;
  std::string pageList_;
  GhostscriptRenderer renderer_;
  PnmPages pages_;
  std::unique_ptr<PageRows> rows_;
  int count_ = 0;
};

}  // namespace inkband::host
