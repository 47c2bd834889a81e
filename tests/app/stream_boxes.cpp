// Decodes a printer command stream to dots and prints, per page, where its
// ink lies, for the printer application's placement tests:
//   stream_boxes STREAM MODEL MEDIA QUALITY [grey]
// One line per page: "WIDTH LINES X0 Y0 X1 Y1", the page's size in dots and
// the smallest box (inclusive, in dots from the printable area's top left
// corner) holding every inked dot of any plane; "WIDTH LINES none" for a
// page without ink.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "inspect/stream_inspector.h"
#include "print/job_choices.h"

int main(int argc, char** argv) {
  using namespace inkband::host;
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: stream_boxes STREAM MODEL MEDIA QUALITY [grey]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "stream_boxes: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  JobChoices choices;
  choices.model = static_cast<int16_t>(std::atoi(argv[2]));
  choices.media = static_cast<int16_t>(std::atoi(argv[3]));
  choices.quality = static_cast<int16_t>(std::atoi(argv[4]));
  choices.grey = argc == 6 && std::strcmp(argv[5], "grey") == 0;
  try {
    const JobLayout layout = DescribeJob(SettingsFor(choices));
    const StreamReport report = InspectStream(bytes.data(), bytes.size(), layout, true);
    if (report.fault) {
      std::fprintf(stderr, "stream_boxes: %s\n", report.fault->problem.c_str());
      return 1;
    }
    for (const PageReport& page : report.pages) {
      const PlaneRasters& r = page.rasters;
      int x0 = r.Pixels(), y0 = r.lines, x1 = -1, y1 = -1;
      for (int p = 0; p < r.planeCount; ++p) {
        for (int y = 0; y < r.lines; ++y) {
          const uint8_t* line = r.Line(p, y);
          for (int x = 0; x < r.Pixels(); ++x) {
            const int perByte = 8 / r.bitsPerPixel;
            if (x % perByte == 0 && line[x / perByte] == 0) {
              x += perByte - 1;  // a blank byte: none of its pixels is inked
              continue;
            }
            if (r.Pixel(p, y, x) == 0) continue;
            if (x < x0) x0 = x;
            if (x > x1) x1 = x;
            if (y < y0) y0 = y;
            if (y > y1) y1 = y;
          }
        }
      }
      if (x1 < 0) {
        std::printf("%d %d none\n", r.Pixels(), r.lines);
      } else {
        std::printf("%d %d %d %d %d %d\n", r.Pixels(), r.lines, x0, y0, x1, y1);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stream_boxes: %s\n", e.what());
    return 1;
  }
  return 0;
}
