// The ruler document for the printer application's geometry case, and the
// check of where its marks print (tests/support/ruler_sheet.h):
//   ruler_check write WIDTH HEIGHT > ruler.ps
//       a one-page ruler of WIDTH x HEIGHT points, as PostScript
//   ruler_check check STREAM WIDTH HEIGHT SHEET-WIDTH SHEET-HEIGHT TURN
//       the first page of a stream printed on model 410, plain paper,
//       quality 10 (print-quality normal), decoded to dots and checked
//       against a ruler of WIDTH x HEIGHT points turned by TURN (0, 90
//       anticlockwise, -90 clockwise) onto a sheet of SHEET-WIDTH x
//       SHEET-HEIGHT points: every mark within 3 dots of its place, no ink
//       elsewhere. Exit status 1 with the faults on standard output.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "inspect/stream_inspector.h"
#include "print/job_choices.h"
#include "print/printable_area.h"
#include "support/ruler_sheet.h"

namespace {

using namespace inkband;

int Check(char** argv) {
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::printf("cannot open %s\n", argv[2]);
    return 1;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  const testing::RulerSheet ruler =
      testing::MakeRulerSheet("ruler", std::atof(argv[3]), std::atof(argv[4]));
  constexpr int kDpi = 600;
  const int sheetWidth = static_cast<int>(std::lround(std::atof(argv[5]) * kDpi / 72));
  const int sheetHeight = static_cast<int>(std::lround(std::atof(argv[6]) * kDpi / 72));
  host::JobChoices choices;
  choices.model = 410;
  choices.quality = 10;
  const host::JobLayout layout = host::DescribeJob(host::SettingsFor(choices));
  const host::StreamReport report = host::InspectStream(bytes.data(), bytes.size(), layout, true);
  if (report.fault || report.pages.empty()) {
    std::printf("not a sound stream with a page: %s\n",
                report.fault ? report.fault->problem.c_str() : "no page");
    return 1;
  }
  const host::PrintableArea area =
      host::PrintableAreaOf(sheetWidth, sheetHeight, kDpi, kDpi, layout.bitsPerPixel);
  const testing::DotFrame frame{kDpi,     std::atoi(argv[7]), area.left,
                                area.top, area.width,         area.height};
  const std::vector<std::string> faults =
      testing::CheckRulerPage(report.pages[0].rasters, ruler, frame);
  for (const std::string& fault : faults) std::printf("%s\n", fault.c_str());
  return faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
      std::fputs(testing::RulerPostScript(
                     testing::MakeRulerSheet("ruler", std::atof(argv[2]), std::atof(argv[3])))
                     .c_str(),
                 stdout);
      return 0;
    }
    if (argc == 8 && std::strcmp(argv[1], "check") == 0) return Check(argv);
  } catch (const std::exception& e) {
    std::printf("ruler_check: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: ruler_check write WIDTH HEIGHT\n"
               "       ruler_check check STREAM WIDTH HEIGHT SHEET-WIDTH SHEET-HEIGHT TURN\n");
  return 2;
}
