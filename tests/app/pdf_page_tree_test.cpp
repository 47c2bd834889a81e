// Page sizes read from a PDF's page tree must be exactly those Ghostscript's
// -dPDFINFO reports (the placement, hence the printed bytes, follow them),
// and anything unusual must send the job back to Ghostscript's report.
#define POINTERHOLDER_TRANSITION 4
#include "pdf_page_tree.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <vector>

#include "document/ghostscript_renderer.h"
#include "pdf_filter.h"

namespace inkband::app {
namespace {

// Compares PdfPageSizesFromPageTree with Ghostscript's own report on the same files. SetUp has
// Ghostscript make a five-page sizes.pdf in a fresh folder, and Edited derives variants from it
// through qpdf. For variants the page tree can answer, the sizes must equal those GhostscriptSizes
// parses from a second Ghostscript run; for the odd ones the result must be an empty optional. The
// tests need a gs program on the path.
class PdfPageTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/inkband-page-tree-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    // Pages of several sizes, fractions of a point among them.
    std::ofstream(dir_ + "/sizes.ps")
        << "%!PS\n"
           "/p { << /PageSize 3 -1 roll >> setpagedevice 0 0 moveto 10 10 rlineto stroke "
           "showpage } def\n"
           "[595.2756 841.8898] p [100.123456 200.987654] p [842 595] p [288 432] p "
           "[612.5 792.25] p\n";
    // Wait comes before any use of sizes.pdf: both tests start from the finished file.
    host::GhostscriptRenderer gs({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                  "-sDEVICE=pdfwrite", "-sOutputFile=" + dir_ + "/sizes.pdf",
                                  dir_ + "/sizes.ps"});
    ASSERT_TRUE(gs.Wait()) << gs.Messages();
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  // sizes.pdf changed by `edit` through qpdf, written to NAME.pdf.
  std::string Edited(const std::string& name, const std::function<void(QPDF&)>& edit) {
    // The edit changes the document in memory and the result goes to a new file, so sizes.pdf
    // stays the same for the next variant. NAME must not be "sizes", as qpdf still reads from that
    // file while it writes.
    QPDF pdf;
    pdf.processFile((dir_ + "/sizes.pdf").c_str());
    edit(pdf);
    const std::string path = dir_ + "/" + name + ".pdf";
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
    return path;
  }

  static std::vector<PdfPageSize> GhostscriptSizes(const std::string& path) {
    host::GhostscriptRenderer info(
        {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNODISPLAY", "-dPDFINFO", "-f", path});
    // An ASSERT cannot stand in a function that returns a value, so a failed run is recorded here
    // and the parsing still goes on.
    EXPECT_TRUE(info.Wait()) << info.Messages();
    return PdfPageSizesOf(info.Messages());
  }

  std::string dir_;
};

TEST_F(PdfPageTree, GivesGhostscriptsSizesToTheLastDigit) {
  auto rotate = [](std::vector<int> turns) {
    // The turns are captured by copy because the returned function outlives the parameter. Pages
    // beyond the end of the list are left as they are.
    return [turns](QPDF& pdf) {
      std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
      for (size_t i = 0; i < pages.size() && i < turns.size(); ++i) {
        pages[i].getObjectHandle().replaceKey("/Rotate", QPDFObjectHandle::newInteger(turns[i]));
      }
    };
  };
  const std::string cases[] = {
      dir_ + "/sizes.pdf",
      Edited("rotated", rotate({90, 180, 270, -90, 450})),
      // Rotate and MediaBox inherited from the page tree's root.
      Edited("inherited",
             [](QPDF& pdf) {
               QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
               pages.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 419.53 595.28]"));
               pages.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
               // A page's own MediaBox would win over the root's, so it is removed from all five
               // pages, which then share the 419.53 by 595.28 box.
               for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
                 page.getObjectHandle().removeKey("/MediaBox");
               }
             }),
      // Boxes that do not start at the origin, one with its corners swapped.
      Edited("offset",
             [](QPDF& pdf) {
               // Sizes are the differences of the corners: the first box is 288.7 by 432.3 points,
               // the second 611.5 by 792 whichever corner comes first.
               std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
               pages[0].getObjectHandle().replaceKey(
                   "/MediaBox", QPDFObjectHandle::parse("[10 20 298.7 452.3]"));
               pages[1].getObjectHandle().replaceKey("/MediaBox",
                                                     QPDFObjectHandle::parse("[612 792 0.5 0]"));
             }),
  };
  for (const std::string& path : cases) {
    const std::optional<std::vector<PdfPageSize>> tree = PdfPageSizesFromPageTree(path);
    const std::vector<PdfPageSize> gs = GhostscriptSizes(path);
    ASSERT_TRUE(tree) << path;
    ASSERT_EQ(tree->size(), gs.size()) << path;
    // Without this count, two empty lists would agree and the loop below would check nothing.
    ASSERT_EQ(gs.size(), 5u) << path;
    for (size_t i = 0; i < gs.size(); ++i) {
      EXPECT_EQ((*tree)[i].width, gs[i].width) << path << " page " << i + 1;
      EXPECT_EQ((*tree)[i].height, gs[i].height) << path << " page " << i + 1;
    }
  }
}

TEST_F(PdfPageTree, LeavesAnythingUnusualToGhostscript) {
  auto onFirstPage = [](const char* key, const char* value) {
    return [key, value](QPDF& pdf) {
      // Four of the five pages stay ordinary: one odd page must be enough to have the whole file
      // refused.
      QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle().replaceKey(
          key, QPDFObjectHandle::parse(value));
    };
  };
  std::string damaged = dir_ + "/damaged.pdf";
  {
    // The cross-reference table's offsets no longer point at the objects.
    std::ifstream in(dir_ + "/sizes.pdf", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Nine characters of header are replaced by nine others and ten of padding follow, so the rest
    // moves down by ten bytes while the offsets written in the table keep their old values.
    std::ofstream(damaged, std::ios::binary) << "%PDF-1.7\n% padding\n" << text.substr(9);
  }
  std::ofstream(dir_ + "/text.pdf") << "not a PDF\n";
  const std::string cases[] = {
      Edited("quarter-and-a-half", onFirstPage("/Rotate", "45")),
      Edited("user-unit", onFirstPage("/UserUnit", "2")),
      Edited("short-box", onFirstPage("/MediaBox", "[0 0 612]")),
      Edited("flat-box", onFirstPage("/MediaBox", "[0 0 612 0]")),
      Edited("named-box", onFirstPage("/MediaBox", "[0 0 /A4 842]")),
      damaged,
      dir_ + "/text.pdf",
      dir_ + "/missing.pdf",
  };
  for (const std::string& path : cases) {
    // An optional holding an empty list would count as true and fail here, so the answer must be
    // "no result" and not "no pages". An exception would fail the test too.
    EXPECT_FALSE(PdfPageSizesFromPageTree(path)) << path;
  }
}

}  // namespace
}  // namespace inkband::app
