// The host of the print pipeline for tests (the tool's, the threads'):
// printing images through host::PrintJob while recording the plane lines it
// hands to the library, and test images.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "image/raster_image.h"
#include "print/job_settings.h"
#include "print/plane_rasters.h"
#include "print/print_pipeline.h"
#include "support/test_host.h"

namespace inkband::host::testing {

struct JobCase {
  const char* name;
  int model;
  int media;
  int quality;
  bool grey = false;
  int mode = 0;
  int bandResolution = 600;
  bool fourPlanes = false;
  bool fillSeventh = false;
  int rCommand = 0;
};

// The case's name as a test name.
inline std::string CaseName(const JobCase& c) { return inkband::testing::TestName(c.name); }

inline JobSettings SettingsOf(const JobCase& c) {
  JobSettings s;
  s.modelCode = static_cast<int16_t>(c.model);
  s.SetField(kFieldMediaCode, static_cast<int16_t>(c.media));
  s.SetField(kFieldQualityCode, static_cast<int16_t>(c.quality));
  s.SetField(kFieldGreyMode, c.grey ? 1 : 0);
  s.SetField(kFieldSequenceMode, static_cast<int16_t>(c.mode));
  s.SetField(kFieldBandResolution, static_cast<int16_t>(c.bandResolution));
  s.SetField(kFieldFourPlaneOverride, c.fourPlanes ? 1 : 0);
  s.SetField(kFieldRCommandMode, static_cast<int16_t>(c.rCommand));
  return s;
}

// A printed job: the stream, and per page the plane lines the pipeline fed
// to the library, in the raster form the inspector decodes to.
struct PrintedJob {
  JobLayout layout;
  std::vector<uint8_t> stream;
  std::vector<PlaneRasters> fed;
};

inline PrintedJob PrintImages(const JobSettings& settings, const std::vector<RasterImage>& images,
                              bool fillSeventh = false) {
  PrintedJob out;
  VectorSink sink;
  PipelineOptions options;
  options.fillSeventh = fillSeventh;
  options.tap = [&out](const PlaneLineView& v) {
    PlaneRasters& page = out.fed[static_cast<size_t>(v.page - 1)];
    if (v.pixels != nullptr) std::copy(v.pixels, v.pixels + v.bytes, page.Line(v.plane, v.line));
  };
  {
    PrintJob job(settings, sink, options);
    out.layout = job.layout();
    for (const RasterImage& image : images) {
      out.fed.emplace_back(out.layout.planeCount, image.height,
                           (image.width * out.layout.bitsPerPixel + 7) / 8,
                           out.layout.bitsPerPixel);
      job.PrintPage(image);
    }
    job.Finish();
  }
  out.stream = std::move(sink.bytes);
  return out;
}

// Plane p, line y, byte i of a raster, 0 beyond its extent: the stream does
// not carry the blank lines after the last band or the blank line ends.
inline uint8_t ByteAt(const PlaneRasters& r, int p, int y, int i) {
  if (p >= r.planeCount || y >= r.lines || i >= r.lineBytes) return 0;
  return r.Line(p, y)[i];
}

// Empty string when equal, else where they first differ.
inline std::string FirstDifference(const PlaneRasters& want, const PlaneRasters& got) {
  const int planes = std::max(want.planeCount, got.planeCount);
  const int lines = std::max(want.lines, got.lines);
  const int bytes = std::max(want.lineBytes, got.lineBytes);
  for (int p = 0; p < planes; ++p) {
    for (int y = 0; y < lines; ++y) {
      for (int i = 0; i < bytes; ++i) {
        if (ByteAt(want, p, y, i) != ByteAt(got, p, y, i)) {
          return "plane " + std::to_string(p) + " line " + std::to_string(y) + " byte " +
                 std::to_string(i) + ": fed " + std::to_string(ByteAt(want, p, y, i)) +
                 ", decoded " + std::to_string(ByteAt(got, p, y, i));
        }
      }
    }
  }
  return {};
}

inline RasterImage Solid(int w, int h, PixelFormat f, std::vector<uint8_t> pixel) {
  RasterImage image(w, h, f);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = pixel[i % pixel.size()];
  return image;
}

// Grey ramps: left to right across, darker downwards.
inline RasterImage GreyRamp(int w, int h) {
  RasterImage image(w, h, PixelFormat::kGrey);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      image.Row(y)[x] = static_cast<uint8_t>(255 - (x * 255 / (w - 1)) * (y + 1) / h);
  }
  return image;
}

// Colours of every hue and lightness, deterministic.
inline RasterImage ColourField(int w, int h) {
  RasterImage image(w, h, PixelFormat::kRgb);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* px = image.Row(y) + 3 * x;
      px[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      px[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      px[2] = static_cast<uint8_t>(((x + y) * 37) & 0xff);
    }
  }
  return image;
}

// White with single black pixels at the four corners and beside the edges.
inline RasterImage EdgeDots(int w, int h) {
  RasterImage image = Solid(w, h, PixelFormat::kRgb, {255, 255, 255});
  const int spots[][2] = {{0, 0},         {w - 1, 0}, {0, h - 1},
                          {w - 1, h - 1}, {1, h / 2}, {w - 2, h / 3}};
  for (const auto& s : spots) {
    uint8_t* px = image.Row(s[1]) + 3 * s[0];
    px[0] = px[1] = px[2] = 0;
  }
  // A single pure cyan dot too, so that a colour plane has a one-pixel line.
  uint8_t* px = image.Row(h - 1) + 3 * (w / 2);
  px[0] = 0;
  return image;
}

}  // namespace inkband::host::testing
