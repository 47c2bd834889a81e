// `inkband print` on documents: the pages a page list selects, the message
// when Ghostscript is missing or refuses the document, memory that stays
// flat in the page count, and the paper they print on by default.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/host_error.h"
#include "document/page_list.h"
#include "inspect/stream_inspector.h"
#include "print/job_choices.h"
#include "support/scratch_dir.h"

namespace inkband::testing {
namespace {

// A PostScript document of 4 x 6 inch pages; page N has a black square of
// N tenths of an inch whose top left corner is half an inch from the sheet's.
std::string SquaresDocument(int pages) {
  std::string ps = "%!PS\n<</PageSize [288 432]>> setpagedevice\n";
  for (int page = 1; page <= pages; ++page) {
    const double side = page * 7.2;
    ps += "36 " + std::to_string(432 - 36 - side) + " " + std::to_string(side) + " " +
          std::to_string(side) + " rectfill showpage\n";
  }
  return ps;
}

class DocumentCli : public ScratchDirTest {
 protected:
  DocumentCli() : ScratchDirTest("document-cli") {}

  ShellRun Print(const std::string& arguments, const std::string& environment = "") {
    return RunShell(dir_, environment + " '" + std::string(INKBAND_TOOL) +
                              "' print -q --grey --paper 4x6 --band-resolution 300 -o '" +
                              At("out.prn").string() + "' " + arguments);
  }

  // The page whose square each printed page shows, from its last inked line.
  std::vector<int> SquaresPrinted() {
    const std::string bytes = SlurpFile(At("out.prn"));
    host::JobChoices choices;
    choices.model = 410;
    choices.grey = true;
    choices.bandResolution = 300;
    const host::StreamReport report =
        host::InspectStream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            host::DescribeJob(host::SettingsFor(choices)), true);
    EXPECT_FALSE(report.fault.has_value());
    std::vector<int> squares;
    for (const host::PageReport& page : report.pages) {
      int last = -1;
      for (int p = 0; p < page.rasters.planeCount; ++p) {
        for (int y = 0; y < page.rasters.lines; ++y) {
          const uint8_t* line = page.rasters.Line(p, y);
          for (int b = 0; b < page.rasters.lineBytes; ++b) {
            if (line[b] != 0) last = std::max(last, y);
          }
        }
      }
      // At 300 dpi the square ends (0.25 + N / 10) inches below the
      // printable area's top.
      squares.push_back(static_cast<int>(std::lround((last + 1 - 75) / 30.0)));
    }
    return squares;
  }
};

TEST(PageList, ListsAreSortedAndJoinedOrRefused) {
  struct Case {
    const char* text;
    const char* canonical;  // null: refused
  } cases[] = {{"1-3,7", "1-3,7"},       {"7,1-3,2", "1-3,7"}, {"4,5,6", "4-6"}, {"2-", "2-"},
               {"5,2-", "2-"},           {"3-3", "3"},         {"0", nullptr},   {"3-1", nullptr},
               {"1,,2", nullptr},        {"", nullptr},        {"a", nullptr},   {"1-2-3", nullptr},
               {"99999999999", nullptr}, {"-4", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.canonical == nullptr) {
      EXPECT_THROW(host::CanonicalPageList(c.text), host::HostError);
    } else {
      EXPECT_EQ(host::CanonicalPageList(c.text), c.canonical);
    }
  }
}

TEST_F(DocumentCli, PagesSelectsTheDocumentsPages) {
  std::ofstream(At("squares.ps")) << SquaresDocument(4);
  struct Case {
    const char* pages;
    std::vector<int> squares;
  } cases[] = {
      {"", {1, 2, 3, 4}}, {"--pages 2-3", {2, 3}}, {"--pages 4,1", {1, 4}}, {"--pages 3-", {3, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    const ShellRun run = Print(std::string(c.pages) + " '" + At("squares.ps").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SquaresPrinted(), c.squares);
  }
}

TEST_F(DocumentCli, FailuresSayWhyAndLeaveNoOutput) {
  std::ofstream(At("squares.ps")) << SquaresDocument(1);
  std::ofstream(At("broken.pdf")) << "%PDF-1.4\nnot a PDF at all\n";
  const std::string squares = "'" + At("squares.ps").string() + "'";
  struct Case {
    const char* name;
    std::string arguments, environment;
    int status;
    const char* message;
  } cases[] = {
      {"no Ghostscript", squares, "PATH=/nonexistent", 1, "install the ghostscript package"},
      {"a damaged PDF", "'" + At("broken.pdf").string() + "'", "", 1,
       "Ghostscript could not render the document"},
      {"no page in the list", "--pages 5 " + squares, "", 1, "no page to print in the page list 5"},
      {"a bad list", "--pages 3-1 " + squares, "", 2, "page list '3-1'"},
      {"a document on standard input", "- < " + squares, "", 1,
       "PostScript (a document is printed from its file: give its name)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShellRun run = Print(c.arguments, c.environment);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(At("out.prn")));
  }
}

// The tool's own peak memory for 4 and for 100 pages: Ghostscript is started
// through a gs on PATH that detaches it (setsid --fork), so that its memory,
// larger than the tool's, is not counted with the tool's. Holding pages, or
// rows of every page, would show.
TEST_F(DocumentCli, MemoryIsFlatInThePageCount) {
  const ShellRun gs = RunShell(dir_, "command -v gs");
  ASSERT_EQ(gs.status, 0);
  std::filesystem::create_directories(At("bin"));
  std::ofstream(At("bin/gs")) << "#!/bin/sh\nexec setsid --fork '"
                              << gs.out.substr(0, gs.out.find('\n')) << "' \"$@\"\n";
  std::filesystem::permissions(At("bin/gs"), std::filesystem::perms::owner_all);
  // Under the address sanitizer freed memory goes back at once instead of into
  // its quarantine, which would grow with the pages printed.
  const std::string environment =
      "PATH='" + At("bin").string() +
      "':\"$PATH\" ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:quarantine_size_mb=0:"
      "thread_local_quarantine_size_kb=0\"";
  std::ofstream(At("few.ps")) << SquaresDocument(4);
  std::string many = "%!PS\n<</PageSize [288 432]>> setpagedevice\n";
  for (int page = 0; page < 100; ++page) many += "36 300 50 50 rectfill showpage\n";
  std::ofstream(At("many.ps")) << many;
  const ShellRun few = Print("'" + At("few.ps").string() + "'", environment);
  const ShellRun hundred = Print("'" + At("many.ps").string() + "'", environment);
  ASSERT_EQ(few.status, 0) << few.err;
  ASSERT_EQ(hundred.status, 0) << hundred.err;
  EXPECT_EQ(SquaresPrinted().size(), 100u);
  EXPECT_LT(hundred.peakKb, few.peakKb + 1024) << "four pages " << few.peakKb << " KB";
}

// Without --paper the system's paper is used (PAPERSIZE, else the file
// PAPERCONF names, as /etc/papersize), A4 when nothing is set or the printer
// does not take it.
TEST_F(DocumentCli, TheDefaultPaperIsTheSystems) {
  std::ofstream(At("papersize")) << "letter\n";
  const std::string conf = "PAPERCONF='" + At("papersize").string() + "' ";
  const std::string none = "PAPERCONF='" + At("none").string() + "' ";
  struct Case {
    std::string environment;
    const char* paper;
  } cases[] = {
      {none + "PAPERSIZE=a5", "A5 (148 x 210 mm)"},
      {none + "PAPERSIZE=a6", "custom 105 x 148 mm"},
      {conf, "Letter (215.9 x 279.4 mm)"},
      {conf + "PAPERSIZE=legal", "Legal (215.9 x 355.6 mm)"},
      {none, "A4 (210 x 297 mm)"},
      {none + "PAPERSIZE=a3", "A4 (210 x 297 mm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    const ShellRun run =
        RunShell(dir_, "env -u PAPERSIZE " + c.environment + " '" + std::string(INKBAND_TOOL) +
                           "' print --test-page --grey -o '" + At("out.prn").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(std::string("for ") + c.paper + " at"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace inkband::testing
