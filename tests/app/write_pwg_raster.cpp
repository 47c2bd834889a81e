// Writes a PWG raster document for the printer application's tests:
//   write_pwg_raster OUT PAGES sgray|srgb|TYPE MEDIA DPI [apple] [boxes]
// (TYPE: a raster type such as sgray_16, for pages of another depth whose
// content does not matter).
// ("apple": Apple raster, image/urf, instead).
// Each page is the whole sheet (as IPP clients send it) with a colour ramp
// across it and the page number as that many dark bars, so pages differ.
// "boxes" makes white pages instead, each with one black box of 200 x 200
// pixels whose top left corner lies at (300 * page, 600): where it prints
// tells which page it was.
#include <cups/raster.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  bool apple = false, boxes = false;
  for (int i = 6; i < argc; ++i) {
    apple = apple || std::strcmp(argv[i], "apple") == 0;
    boxes = boxes || std::strcmp(argv[i], "boxes") == 0;
  }
  if (argc < 6 || argc - 6 != int{apple} + int{boxes}) {
    std::fprintf(stderr,
                 "usage: write_pwg_raster OUT PAGES sgray|srgb MEDIA DPI [apple] [boxes]\n");
    return 2;
  }
  const int pages = std::atoi(argv[2]);
  const bool rgb = std::strcmp(argv[3], "srgb") == 0;
  const int dpi = std::atoi(argv[5]);
  pwg_media_t* media = pwgMediaForPWG(argv[4]);
  if (pages <= 0 || dpi <= 0 || media == nullptr) {
    std::fprintf(stderr, "write_pwg_raster: bad pages, media or resolution\n");
    return 2;
  }
  cups_file_t* file = cupsFileOpen(argv[1], "w");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  cups_raster_t* raster =
      cupsRasterOpenIO(reinterpret_cast<cups_raster_iocb_t>(cupsFileWrite), file,
                       apple ? CUPS_RASTER_WRITE_APPLE : CUPS_RASTER_WRITE_PWG);
  cups_page_header2_t header;
  const char* type = std::strchr(argv[3], '_') != nullptr ? argv[3] : rgb ? "srgb_8" : "sgray_8";
  if (!cupsRasterInitPWGHeader(&header, media, type, dpi, dpi, "one-sided", nullptr)) {
    std::fprintf(stderr, "write_pwg_raster: %s\n", cupsLastErrorString());
    return 1;
  }
  header.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = static_cast<unsigned>(pages);
  const unsigned channels = rgb ? 3 : 1;
  std::vector<unsigned char> row(header.cupsBytesPerLine);
  for (int page = 1; page <= pages; ++page) {
    if (!cupsRasterWriteHeader2(raster, &header)) return 1;
    for (unsigned y = 0; y < header.cupsHeight; ++y) {
      const bool bar = y / 40 % 2 == 1 && y / 80 < static_cast<unsigned>(page);
      if (boxes) {
        const unsigned left = 300 * static_cast<unsigned>(page);
        const bool inBox = y >= 600 && y < 800;
        for (unsigned x = 0; x < header.cupsWidth * channels; ++x) {
          const unsigned px = x / channels;
          row[x] = inBox && px >= left && px < left + 200 ? 0 : 255;
        }
        if (cupsRasterWritePixels(raster, row.data(), header.cupsBytesPerLine) == 0) return 1;
        continue;
      }
      for (unsigned x = 0; x < header.cupsWidth; ++x) {
        const auto ramp = static_cast<unsigned char>(255 * x / header.cupsWidth);
        for (unsigned c = 0; c < channels; ++c) {
          unsigned char v = static_cast<unsigned char>(c == 0 ? ramp : 255 - ramp);
          if (bar && x < header.cupsWidth / 3) v = 20;
          row[x * channels + c] = v;
        }
      }
      if (cupsRasterWritePixels(raster, row.data(), header.cupsBytesPerLine) == 0) return 1;
    }
  }
  cupsRasterClose(raster);
  return cupsFileClose(file) == 0 ? 0 : 1;
}
