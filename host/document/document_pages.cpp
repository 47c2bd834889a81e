/*
 * Recognises documents by their first bytes and hands out each rendered page as image rows. Next()
 * drops the previous page, moves pages_ on and wraps it in a PageRows that pulls rows from the
 * same stream. When no page follows, the exit status, the messages and the page count decide
 * between a normal end and a HostError.
 */
#include "document/document_pages.h"

#include <cstring>
#include <fstream>

#include "base/host_error.h"

namespace inkband::host {

bool IsDocumentFile(const std::string& path) {
  if (path == "-") return false;
  std::ifstream in(path, std::ios::binary);
  char start[5] = {};
  // A shorter file fails this read, but gcount() still counts what arrived, so a two-byte "%!"
  // matches.
  in.read(start, sizeof start);
  const std::streamsize got = in.gcount();
  return (got >= 5 && std::memcmp(start, "%PDF-", 5) == 0) ||
         (got >= 2 && std::memcmp(start, "%!", 2) == 0);
}

class DocumentPages::PageRows final : public ImageRows {
 public:
  PageRows(PnmPages& pages, std::string name) : pages_(pages), name_(std::move(name)) {
    SetShape(pages.width(), pages.height(),
             pages.channels() == 3 ? PixelFormat::kRgb : PixelFormat::kGrey);
  }

 private:
  // The row number is ignored: rows come off the pipe in order, so they must be asked for top to
  // bottom.
  const uint8_t* DecodeRow(int) override {
    const uint8_t* row = pages_.NextRow();
    if (row == nullptr) throw HostError(name_ + ": " + pages_.error());
    return row;
  }
  const std::string& name() const noexcept override { return name_; }

  PnmPages& pages_;
  std::string name_;
};

// pages_ reads the stream that renderer_ owns, so renderer_ must stay declared before it.
DocumentPages::DocumentPages(const std::string& path, int width, int height, int dpi, bool grey,
                             const std::string& pageList)
    : path_(path),
      pageList_(pageList),
      renderer_(GhostscriptCommand(path, width, height, dpi, grey, 1, 0, pageList)),
      pages_(renderer_.pages()) {
  if (!renderer_.error().empty()) throw HostError(path_ + ": " + renderer_.error());
}

DocumentPages::~DocumentPages() = default;

ImageRows* DocumentPages::Next() {
  rows_.reset();
  if (pages_.NextPage()) {
    // Counts pages as they arrive: with the page list 3,5 the document's page 5 is named "page 2".
    ++count_;
    rows_ = std::make_unique<PageRows>(pages_, path_ + " page " + std::to_string(count_));
    return rows_.get();
  }
  // Ghostscript exits with status 0 on some damaged documents: a document
  // that gave no page says why with Ghostscript's message, when it left one.
  const bool rendered = renderer_.Wait() && pages_.error().empty();
  if (!rendered || count_ == 0) {
    std::string why = renderer_.Message();
    if (why.empty()) why = pages_.error();
    if (rendered && why.empty()) {
      throw HostError(path_ + ": no page to print" +
                      (pageList_.empty() ? "" : " in the page list " + pageList_));
    }
    throw HostError(path_ + ": Ghostscript could not render the document" +
                    (why.empty() ? "" : ": " + why));
  }
  return nullptr;
}

}  // namespace inkband::host
