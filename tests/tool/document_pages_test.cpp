// Documents through Ghostscript: the command line, the page stream it writes
// and read back, a page list, and the message when Ghostscript is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "document/ghostscript_renderer.h"
#include "document/pnm_pages.h"
#include "support/scratch_dir.h"

namespace inkband::host {
namespace {

std::FILE* Stream(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

TEST(PnmPages, ReadsPagesOneAfterAnother) {
  std::string bytes = "P6\n2 1\n255\n";
  bytes += std::string("\x01\x02\x03\x04\x05\x06", 6);
  bytes += "P5 # a comment\n3 2 255\n";
  bytes += "abcdef";
  std::FILE* f = Stream(bytes);
  PnmPages pages(f);
  ASSERT_TRUE(pages.NextPage());
  EXPECT_EQ(pages.width(), 2);
  EXPECT_EQ(pages.channels(), 3);
  EXPECT_EQ(pages.NextRow()[5], 6);
  ASSERT_TRUE(pages.NextPage());
  EXPECT_EQ(pages.height(), 2);
  EXPECT_EQ(pages.channels(), 1);
  // The rows of a page left unread are skipped by the next NextPage.
  EXPECT_FALSE(pages.NextPage());
  EXPECT_TRUE(pages.error().empty());
  std::fclose(f);
}

TEST(PnmPages, DamagedStreamsEndWithAReason) {
  const char* cases[] = {"P6\n2 1\n65535\n", "P3\n1 1\n255\n1 2 3", "P6\n0 1\n255\n",
                         "P6\n99999999 1\n255\n", "P6\n2 2\n255\nabc"};
  for (const char* bytes : cases) {
    std::FILE* f = Stream(bytes);
    PnmPages pages(f);
    bool damaged = !pages.NextPage();
    if (!damaged) {
      while (pages.NextRow() != nullptr) {
      }
      damaged = !pages.error().empty();
    }
    EXPECT_TRUE(damaged && !pages.error().empty()) << bytes;
    std::fclose(f);
  }
}

TEST(GhostscriptCommand, RendersTheSheetToStandardOutputSafely) {
  const std::vector<std::string> args =
      GhostscriptCommand("/spool/a.pdf", 2400, 3600, 600, true, 1, 0x7fffffff);
  const std::vector<std::string> want = {"gs",
                                         "-q",
                                         "-dSAFER",
                                         "-dBATCH",
                                         "-dNOPAUSE",
                                         "-dNOINTERPOLATE",
                                         "-sstdout=%stderr",
                                         "-sDEVICE=pgmraw",
                                         "-r600x600",
                                         "-g2400x3600",
                                         "-dFIXEDMEDIA",
                                         "-dPDFFitPage",
                                         "-dFitPage",
                                         "-sOutputFile=-",
                                         "-f",
                                         "/spool/a.pdf"};
  EXPECT_EQ(args, want);
  const std::vector<std::string> ranged = GhostscriptCommand("x.pdf", 10, 10, 600, false, 2, 3);
  EXPECT_NE(std::find(ranged.begin(), ranged.end(), "-dFirstPage=2"), ranged.end());
  EXPECT_NE(std::find(ranged.begin(), ranged.end(), "-dLastPage=3"), ranged.end());
  EXPECT_NE(std::find(ranged.begin(), ranged.end(), "-sDEVICE=ppmraw"), ranged.end());
}

// Three pages of a 1 x 2 inch PostScript document, each with a black square
// of (page) tenths of an inch at the top left corner.
std::string ThreePages() {
  std::string ps = "%!PS\n<</PageSize [72 144]>> setpagedevice\n";
  for (int page = 1; page <= 3; ++page) {
    const int side = page * 72 / 10;
    ps += "0 " + std::to_string(144 - side) + " " + std::to_string(side) + " " +
          std::to_string(side) + " rectfill showpage\n";
  }
  return ps;
}

// How many black pixels a grey page's first row has.
int InkedInFirstRow(PnmPages& pages) {
  const uint8_t* row = pages.NextRow();
  if (row == nullptr) return -1;
  return static_cast<int>(std::count(row, row + pages.width(), 0));
}

class GhostscriptRendererTest : public testing::ScratchDirTest {
 protected:
  GhostscriptRendererTest() : ScratchDirTest("document") {}
};

TEST_F(GhostscriptRendererTest, RendersTheChosenPagesAtTheSheetSize) {
  const std::string path = At("three.ps").string();
  std::ofstream(path) << ThreePages();
  struct Case {
    std::string pageList;
    std::vector<int> squares;  // each page's square, in pixels at 100 dpi
  };
  const Case cases[] = {{"", {10, 20, 30}}, {"1,3", {10, 30}}, {"2-3", {20, 30}}};
  for (const Case& c : cases) {
    GhostscriptRenderer gs(GhostscriptCommand(path, 100, 200, 100, true, 1, 0, c.pageList));
    ASSERT_EQ(gs.error(), "");
    PnmPages pages(gs.pages());
    std::vector<int> squares;
    while (pages.NextPage()) {
      EXPECT_EQ(pages.width(), 100);
      EXPECT_EQ(pages.height(), 200);
      EXPECT_EQ(pages.channels(), 1);
      squares.push_back(InkedInFirstRow(pages));
    }
    EXPECT_TRUE(gs.Wait()) << gs.Message();
    EXPECT_EQ(squares, c.squares) << c.pageList;
  }
}

TEST(GhostscriptRenderer, AMissingRendererNamesThePackage) {
  GhostscriptRenderer gs({"/nonexistent/gs", "-q"});
  EXPECT_EQ(gs.pages(), nullptr);
  EXPECT_NE(gs.error().find("install the ghostscript package"), std::string::npos) << gs.error();
  EXPECT_FALSE(gs.Wait());
}

TEST_F(GhostscriptRendererTest, ADamagedDocumentSaysWhy) {
  const std::string path = At("bad.pdf").string();
  std::ofstream(path) << "%PDF-1.4\nthis is no PDF\n";
  GhostscriptRenderer gs(GhostscriptCommand(path, 10, 10, 72, false, 1, 0));
  PnmPages pages(gs.pages());
  while (pages.NextPage()) {
  }
  gs.Wait();
  EXPECT_FALSE(gs.Message().empty());
}

}  // namespace
}  // namespace inkband::host
