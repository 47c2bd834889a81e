// Every route prints the page where it stands: a ruler document (boxes and
// hairlines at known distances from the sheet's edges) on A4, Letter and
// 4x6, made into PDF, raster and JPEG by Ghostscript, printed through the
// inkband tool and the CUPS filter (through cupsfilter and the built PPD,
// from the imageable-area raster CUPS renders and from a raster of the whole
// sheet), each stream decoded to dots and every mark found within 3 dots of
// where the sheet puts it. A landscape page on a portrait sheet is turned
// the way CUPS turns it. The tool's test page frames the printable area.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "inspect/stream_inspector.h"
#include "print/job_choices.h"
#include "print/printable_area.h"
#include "print/sheet_size_names.h"
#include "support/ruler_sheet.h"
#include "support/scratch_dir.h"

namespace inkband::testing {
namespace {

namespace fs = std::filesystem;

struct Sheet {
  const char* name;      // the tool's paper and the PPD's PageSize
  double width, height;  // points, as Ghostscript names the size
};
constexpr Sheet kSheets[] = {{"A4", 595, 842}, {"Letter", 612, 792}, {"4x6", 288, 432}};
constexpr int kDpi = 600;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class GeometryTest : public ScratchDirTest {
 protected:
  GeometryTest() : ScratchDirTest("geometry") {}

  void SetUp() override {
    ScratchDirTest::SetUp();
    if (RunShell(dir_, "command -v gs").status != 0) GTEST_SKIP() << "Ghostscript is not installed";
  }

  // Runs a command line, its standard output into a file when one is named.
  void Run(const std::string& command, const fs::path& out = {}) {
    const ShellRun run = RunShell(dir_, command);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.err;
    if (!out.empty()) std::ofstream(out, std::ios::binary) << run.out;
  }

  // The ruler of a sheet as PostScript and PDF; a landscape ruler when
  // turned is set.
  RulerSheet Ruler(const Sheet& s, bool landscape) {
    RulerSheet ruler = landscape
                           ? MakeRulerSheet(std::string(s.name) + " landscape", s.height, s.width)
                           : MakeRulerSheet(s.name, s.width, s.height);
    const fs::path ps = At("ruler.ps");
    std::ofstream(ps) << RulerPostScript(ruler);
    Run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o " + Quoted(At("ruler.pdf")) + " " +
        Quoted(ps));
    return ruler;
  }

  // The printed dots of a stream printed for a grey job at a quality code
  // checked against the ruler, on a portrait sheet s.
  void CheckStream(const fs::path& stream, int16_t quality, const RulerSheet& ruler, const Sheet& s,
                   int turn, const std::string& route) {
    SCOPED_TRACE(route + ", " + ruler.name);
    const std::string bytes = SlurpFile(stream);
    host::JobChoices choices;
    choices.model = 410;
    choices.quality = quality;
    choices.grey = true;
    const host::JobLayout layout = host::DescribeJob(host::SettingsFor(choices));
    const host::StreamReport report = host::InspectStream(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), layout, true);
    ASSERT_FALSE(report.fault.has_value()) << report.fault->problem;
    ASSERT_EQ(report.pages.size(), 1u);
    const int sheetWidth = static_cast<int>(std::lround(s.width * kDpi / 72));
    const int sheetHeight = static_cast<int>(std::lround(s.height * kDpi / 72));
    const host::PrintableArea area =
        host::PrintableAreaOf(sheetWidth, sheetHeight, kDpi, kDpi, layout.bitsPerPixel);
    const DotFrame frame{kDpi, turn, area.left, area.top, area.width, area.height};
    for (const std::string& fault : CheckRulerPage(report.pages[0].rasters, ruler, frame)) {
      ADD_FAILURE() << fault;
    }
  }
};

std::string Tool() { return std::string("'") + INKBAND_TOOL + "' print -q --grey -o - "; }

// Ghostscript's own rendering of the ruler PDF at the sheet's size, the way
// a user pipes a document into the tool: a device and its options.
std::string Render(const std::string& device, const std::string& options, const Sheet& s,
                   bool landscape) {
  const double w = landscape ? s.height : s.width, h = landscape ? s.width : s.height;
  return "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=" + device + " " + options +
         " -dDEVICEWIDTHPOINTS=" + std::to_string(static_cast<int>(w)) +
         " -dDEVICEHEIGHTPOINTS=" + std::to_string(static_cast<int>(h)) + " -dFIXEDMEDIA";
}

// The tool prints the PDF itself, Ghostscript's full-sheet raster of it
// from a pipe, and a JPEG of it at 200 pixels per inch given with
// --image-dpi, all to scale without any other option.
TEST_F(GeometryTest, TheToolPrintsDocumentsAndFullSheetImagesInPlace) {
  for (const Sheet& s : kSheets) {
    const RulerSheet ruler = Ruler(s, false);
    const std::string paper = std::string(" --paper ") + s.name + " ";
    Run(Tool() + paper + Quoted(At("ruler.pdf")), At("pdf.prn"));
    CheckStream(At("pdf.prn"), 0, ruler, s, 0, "inkband print PDF");
    Run(Render("pgmraw", "-r600 -o -", s, false) + " " + Quoted(At("ruler.pdf")) + " | " + Tool() +
            paper + "-",
        At("raster.prn"));
    CheckStream(At("raster.prn"), 0, ruler, s, 0, "inkband print, full-sheet raster");
    Run(Render("jpeggray", "-r200 -dJPEGQ=95 -o " + Quoted(At("ruler.jpg")), s, false) + " " +
        Quoted(At("ruler.pdf")));
    Run(Tool() + paper + "--image-dpi 200 " + Quoted(At("ruler.jpg")), At("jpeg.prn"));
    CheckStream(At("jpeg.prn"), 0, ruler, s, 0, "inkband print, JPEG at 200 ppi");
  }
}

// A landscape document, and a landscape full-sheet raster, on a portrait
// sheet: turned anticlockwise, as CUPS turns them.
TEST_F(GeometryTest, TheToolTurnsLandscapePagesAsCupsDoes) {
  for (const Sheet& s : {kSheets[0], kSheets[2]}) {
    const RulerSheet ruler = Ruler(s, true);
    const std::string paper = std::string(" --paper ") + s.name + " ";
    Run(Tool() + paper + Quoted(At("ruler.pdf")), At("pdf.prn"));
    CheckStream(At("pdf.prn"), 0, ruler, s, 90, "inkband print, landscape PDF");
    Run(Render("pgmraw", "-r600 -o -", s, true) + " " + Quoted(At("ruler.pdf")) + " | " + Tool() +
            paper + "-",
        At("raster.prn"));
    CheckStream(At("raster.prn"), 0, ruler, s, 90, "inkband print, landscape raster");
  }
}

// How much of a window of a decoded page is inked, 0 to 1.
double InkedShare(const host::PlaneRasters& r, const DotBox& window) {
  long inked = 0, all = 0;
  for (int y = window.top; y < window.bottom; ++y) {
    for (int x = window.left; x < window.right; ++x) {
      ++all;
      inked += Inked(r, x, y) ? 1 : 0;
    }
  }
  return all == 0 ? 0 : static_cast<double>(inked) / static_cast<double>(all);
}

// The test page's frame lies along the printable area's four edges, and
// its rulers' ticks stand where the sheet's edges put them: the 10 mm tick
// of the top ruler, 5 mm long, and the 1 inch tick of the bottom ruler, a
// quarter inch long.
TEST_F(GeometryTest, TheTestPageFramesThePrintableAreaAndMeasuresFromTheSheetsEdges) {
  for (const Sheet& s : kSheets) {
    SCOPED_TRACE(s.name);
    Run(std::string("'") + INKBAND_TOOL + "' print -q --grey --test-page -o - --paper " + s.name,
        At("test-page.prn"));
    const std::string bytes = SlurpFile(At("test-page.prn"));
    host::JobChoices choices;
    choices.model = 410;
    choices.grey = true;
    const host::StreamReport report =
        host::InspectStream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            host::DescribeJob(host::SettingsFor(choices)), true);
    ASSERT_FALSE(report.fault.has_value());
    ASSERT_EQ(report.pages.size(), 1u);
    const host::PlaneRasters& r = report.pages[0].rasters;
    // The printable area of the tool's sheet (sized in millimetres).
    const host::PrintableArea area =
        host::PrintableAreaOfSheet(host::ParseSheetSize(s.name), kDpi, kDpi,
                                   host::DescribeJob(host::SettingsFor(choices)).bitsPerPixel);
    const int w = area.width, h = area.height;
    const int tenMm = static_cast<int>(std::lround(10 / 25.4 * kDpi)) - 150;
    const int inch = kDpi - 150;
    const struct {
      const char* name;
      DotBox window;
      bool tick;  // paper just beside it
    } marks[] = {
        {"frame, left edge", {0, 0, 4, h}, false},
        {"frame, right edge", {w - 4, 0, w, h}, false},
        {"frame, top edge", {0, 0, w, 4}, false},
        {"frame, bottom edge", {0, h - 4, w, h}, false},
        {"10 mm tick", {tenMm - 1, 8, tenMm + 1, 110}, true},
        {"1 inch tick", {inch - 1, h - 140, inch + 1, h - 8}, true},
    };
    for (const auto& m : marks) {
      EXPECT_GT(InkedShare(r, m.window), 0.95) << m.name;
      if (!m.tick) continue;
      for (const int shift : {-6, 6}) {
        const DotBox beside{m.window.left + shift, m.window.top, m.window.right + shift,
                            m.window.bottom};
        EXPECT_LT(InkedShare(r, beside), 0.05) << m.name << ", " << shift << " dots beside";
      }
    }
  }
}

#ifdef RASTERTOINKBAND
// cupsfilter with the built PPD, the filter in a server folder of its own.
class CupsGeometryTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    if (IsSkipped()) return;
    if (RunShell(dir_, "command -v cupsfilter").status != 0) GTEST_SKIP() << "no cupsfilter";
    std::string serverbin = RunShell(dir_, "cups-config --serverbin").out;
    serverbin = serverbin.substr(0, serverbin.find('\n'));
    const fs::path system = serverbin.empty() ? fs::path("/usr/lib/cups") : fs::path(serverbin);
    const fs::path bin = At("serverbin");
    fs::create_directories(bin / "filter");
    for (const auto& entry : fs::directory_iterator(system)) {
      if (entry.path().filename() != "filter")
        fs::create_symlink(entry.path(), bin / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(system / "filter")) {
      fs::create_symlink(entry.path(), bin / "filter" / entry.path().filename());
    }
    fs::copy_file(RASTERTOINKBAND, bin / "filter" / "rastertoinkband");
    std::ofstream(At("cups-files.conf")) << "ServerBin " << bin.string() << "\n";
  }

  void Cupsfilter(const Sheet& s, const std::string& input, const fs::path& out) {
    Run("cupsfilter -c " + Quoted(At("cups-files.conf")) +
            " -p '" INKBAND_PPD_DIR
            "/inkb410.ppd' -m printer/foo -e -o ColorModel=Gray -o PageSize=" +
            s.name + " " + input,
        out);
  }

  // The filter's quality code for the PPD's default Normal quality.
  static int16_t Quality() {
    return host::QualityCodeOnMedia(host::QualityLevel::kNormal, 410, 0, true);
  }
};

// CUPS renders the PDF to the imageable area the PPD declares; a raster of
// the whole sheet, as Ghostscript writes it without margins, prints the same.
TEST_F(CupsGeometryTest, BothKindsOfRasterPrintTheRulerInPlace) {
  for (const Sheet& s : kSheets) {
    const RulerSheet ruler = Ruler(s, false);
    Cupsfilter(s, Quoted(At("ruler.pdf")), At("imageable.prn"));
    CheckStream(At("imageable.prn"), Quality(), ruler, s, 0, "cupsfilter, imageable-area raster");
    Run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=cups -dcupsColorSpace=0 -dcupsBitsPerColor=8 "
        "-dcupsInteger8=4 -r600 -dDEVICEWIDTHPOINTS=" +
        std::to_string(static_cast<int>(s.width)) +
        " -dDEVICEHEIGHTPOINTS=" + std::to_string(static_cast<int>(s.height)) +
        " -dFIXEDMEDIA -o " + Quoted(At("sheet.ras")) + " " + Quoted(At("ruler.pdf")));
    Cupsfilter(s, "-i application/vnd.cups-raster " + Quoted(At("sheet.ras")), At("sheet.prn"));
    CheckStream(At("sheet.prn"), Quality(), ruler, s, 0, "cupsfilter, whole-sheet raster");
  }
}

// A custom size within the printer's width prints in place through the
// PPD's custom page size, as it does through the tool; one wider than the
// printer takes is refused, naming the sizes it takes.
TEST_F(CupsGeometryTest, CustomSizesPrintInPlaceOrAreRefused) {
  const Sheet s{"Custom.100x150mm", 283, 425};
  const RulerSheet ruler = Ruler(s, false);
  Cupsfilter(s, Quoted(At("ruler.pdf")), At("custom.prn"));
  CheckStream(At("custom.prn"), Quality(), ruler, s, 0, "cupsfilter, 100 x 150 mm");
  Run(Tool() + "--paper 100x150mm " + Quoted(At("ruler.pdf")), At("tool.prn"));
  CheckStream(At("tool.prn"), 0, ruler, s, 0, "inkband print, 100 x 150 mm");
  const ShellRun wide = RunShell(dir_, "cupsfilter -c " + Quoted(At("cups-files.conf")) +
                                           " -p '" INKBAND_PPD_DIR
                                           "/inkb410.ppd' -m printer/foo -e -o "
                                           "PageSize=Custom.300x400mm " +
                                           Quoted(At("ruler.pdf")));
  EXPECT_NE(wide.status, 0);
  EXPECT_NE(wide.err.find("ERROR: page 1: a sheet of 300 x 400 mm is larger than the printer "
                          "takes: choose A4, Letter"),
            std::string::npos)
      << wide.err;
}

// A landscape PDF on a portrait sheet: CUPS turns it counter-clockwise, its
// top along the sheet's left edge.
TEST_F(CupsGeometryTest, ALandscapePageIsTurnedCounterClockwise) {
  const Sheet& s = kSheets[0];
  const RulerSheet ruler = Ruler(s, true);
  Cupsfilter(s, Quoted(At("ruler.pdf")), At("landscape.prn"));
  CheckStream(At("landscape.prn"), Quality(), ruler, s, 90, "cupsfilter");
}
#endif

}  // namespace
}  // namespace inkband::testing
