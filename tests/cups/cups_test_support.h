// Shared by the CUPS driver's tests: CUPS raster written through libcups (or
// byte by byte, for headers libcups would not write), the filter run in
// process and as a program, and a temporary folder.
#pragma once

#include <cups/raster.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "image/raster_image.h"
#include "raster_filter.h"
#include "support/scratch_dir.h"

namespace inkband::cups_driver::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using host::PixelFormat;
using host::RasterImage;

// A header as the driver's PPD makes it for an image covering a sheet.
inline cups_page_header2_t HeaderFor(const RasterImage& image, int dpi = 600) {
  cups_page_header2_t h;
  std::memset(&h, 0, sizeof h);
  const bool grey = image.format == PixelFormat::kGrey;
  h.HWResolution[0] = h.HWResolution[1] = static_cast<unsigned>(dpi);
  h.cupsWidth = static_cast<unsigned>(image.width);
  h.cupsHeight = static_cast<unsigned>(image.height);
  h.cupsBitsPerColor = 8;
  h.cupsBitsPerPixel = grey ? 8 : 24;
  h.cupsBytesPerLine = static_cast<unsigned>(image.RowBytes());
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.cupsColorSpace = grey ? CUPS_CSPACE_W : CUPS_CSPACE_RGB;
  h.cupsNumColors = grey ? 1 : 3;
  h.NumCopies = 1;
  h.PageSize[0] = static_cast<unsigned>(image.width * 72 / dpi);
  h.PageSize[1] = static_cast<unsigned>(image.height * 72 / dpi);
  h.cupsInteger[8] = 4;  // normal print quality
  return h;
}

struct RasterPageIn {
  cups_page_header2_t header;
  const RasterImage* image;
};

// Pages through libcups's writer: uncompressed (version 3) by default.
inline Bytes WriteRaster(const std::vector<RasterPageIn>& pages,
                         cups_mode_t mode = CUPS_RASTER_WRITE) {
  Bytes out;
  cups_raster_t* raster = cupsRasterOpenIO(
      [](void* ctx, unsigned char* data, size_t n) -> ssize_t {
        auto* bytes = static_cast<Bytes*>(ctx);
        bytes->insert(bytes->end(), data, data + n);
        return static_cast<ssize_t>(n);
      },
      &out, mode);
  for (const RasterPageIn& page : pages) {
    cups_page_header2_t header = page.header;
    EXPECT_NE(cupsRasterWriteHeader2(raster, &header), 0u);
    for (int y = 0; y < page.image->height; ++y) {
      cupsRasterWritePixels(raster, const_cast<unsigned char*>(page.image->Row(y)),
                            header.cupsBytesPerLine);
    }
  }
  cupsRasterClose(raster);
  return out;
}

// An uncompressed page written byte by byte, as a hostile sender would:
// the sync word when asked for, the header's memory and rowBytes of rows.
// Both are in the machine's byte order, as libcups writes them.
inline Bytes RawPage(const cups_page_header2_t& header, size_t rowBytes, bool sync = true) {
  // Sized once and filled with memcpy: GCC 12 at -O3 takes an insert of the
  // header after the four sync bytes for a copy past the sync word.
  const uint32_t word = CUPS_RASTER_SYNC;  // "RaS3": uncompressed
  const size_t headerAt = sync ? sizeof word : 0;
  Bytes out(headerAt + sizeof header + rowBytes, 0x80);
  if (sync) std::memcpy(out.data(), &word, sizeof word);
  std::memcpy(out.data() + headerAt, &header, sizeof header);
  return out;
}

class CapturedMessages final : public FilterMessages {
 public:
  void Line(const std::string& line) override { lines.push_back(line); }
  std::string Errors() const {
    std::string out;
    for (const std::string& l : lines) {
      if (l.rfind("ERROR: ", 0) == 0) out += l + "\n";
    }
    return out;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  std::vector<std::string> lines;
};

struct InProcessRun {
  FilterResult result;
  CapturedMessages messages;
  Bytes stream;
};

inline InProcessRun FilterBytes(const Bytes& raster, int16_t model = 410) {
  InProcessRun run;
  host::VectorSink sink;
  RasterSource source(raster.data(), raster.size());
  run.result = PrintRaster(source, model, sink, run.messages);
  run.stream = std::move(sink.bytes);
  return run;
}

using inkband::testing::SlurpFile;

inline void Spit(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

using Outcome = inkband::testing::ShellRun;

// A test's own temporary folder, removed afterwards.
class TempDirTest : public inkband::testing::ScratchDirTest {
 protected:
  TempDirTest() : ScratchDirTest("cups") {}

  // Runs a shell command line with output and errors captured.
  Outcome Run(const std::string& command) const {
    return inkband::testing::RunShell(dir_, command);
  }
};

// The built PPD of a model.
inline std::string PpdOf(int model) {
  return std::string(INKBAND_PPD_DIR) + "/inkb" + std::to_string(model) + ".ppd";
}

// Runs the filter program on a raster file as cupsd does, with the PPD of
// a model ("" leaves PPD unset).
inline std::string FilterCommand(const std::string& ppd, const std::string& input,
                                 const std::string& options = "") {
  std::string command = ppd.empty() ? "env -u PPD" : "PPD='" + ppd + "'";
  command += std::string(" '") + RASTERTOINKBAND + "' 7 user title 1 '" + options + "'";
  if (!input.empty()) command += " '" + input + "'";
  return command + " </dev/null";
}

}  // namespace inkband::cups_driver::testing
