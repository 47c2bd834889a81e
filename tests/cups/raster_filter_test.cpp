// The filter's page loop in process: good raster of every kind it takes,
// hostile headers and cut rasters (each one ERROR line, status 1, no read
// outside a buffer, the next job unaffected), settings that change between
// pages, and a termination asked for.
#include "raster_filter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

#include "cups_test_support.h"
#include "filter_threads.h"
#include "inspect/stream_inspector.h"
#include "print/job_choices.h"

namespace inkband::cups_driver::testing {
namespace {

RasterImage Field(int w, int h, PixelFormat format) {
  RasterImage image(w, h, format);
  for (int y = 0; y < h; ++y) {
    for (size_t i = 0; i < image.RowBytes(); ++i) {
      image.Row(y)[i] = static_cast<uint8_t>((static_cast<size_t>(y) * 7 + i * 13) & 0xff);
    }
  }
  return image;
}

// The stream is sound for the settings of a header, with this many pages.
void ExpectSound(const Bytes& stream, const host::JobSettings& settings, size_t pages) {
  const host::JobLayout layout = host::DescribeJob(settings);
  const host::StreamReport report =
      host::InspectStream(stream.data(), stream.size(), layout, false);
  EXPECT_FALSE(report.fault.has_value()) << report.fault->problem;
  EXPECT_EQ(report.pages.size(), pages);
}

host::JobSettings Settings(int16_t model, int16_t media, int16_t quality, bool grey,
                           int16_t dpi = 600) {
  host::JobChoices c;
  c.model = model;
  c.media = media;
  c.quality = quality;
  c.grey = grey;
  c.bandResolution = dpi;
  return host::SettingsFor(c);
}

TEST(RasterFilter, PrintsEveryPageOfGreyAndColourRasterCompressedOrNot) {
  const RasterImage grey = Field(400, 330, PixelFormat::kGrey);
  const RasterImage rgb = Field(420, 310, PixelFormat::kRgb);
  for (cups_mode_t mode : {CUPS_RASTER_WRITE, CUPS_RASTER_WRITE_COMPRESSED}) {
    cups_page_header2_t g = HeaderFor(grey);
    const InProcessRun greyRun = FilterBytes(WriteRaster({{g, &grey}, {g, &grey}}, mode));
    EXPECT_EQ(greyRun.result.status, 0) << greyRun.messages.Errors();
    EXPECT_EQ(greyRun.result.pages, 2);
    EXPECT_EQ(greyRun.messages.Count("PAGE: "), 2);
    ExpectSound(greyRun.stream, Settings(410, 0, 10, true), 2);

    cups_page_header2_t c = HeaderFor(rgb);
    c.cupsInteger[8] = 5;  // high: quality code 0 on plain paper
    const InProcessRun colourRun = FilterBytes(WriteRaster({{c, &rgb}}, mode), 412);
    EXPECT_EQ(colourRun.result.status, 0) << colourRun.messages.Errors();
    ExpectSound(colourRun.stream, Settings(412, 0, 0, false), 1);
  }
}

TEST(RasterFilter, EveryThreadCountPrintsTheSameStream) {
  const RasterImage wide = Field(613, 420, PixelFormat::kRgb);
  const RasterImage narrow = Field(480, 400, PixelFormat::kRgb);
  auto photo = [](const RasterImage& image) {
    cups_page_header2_t header = HeaderFor(image);
    header.cupsMediaType = 16;  // six planes of six levels
    header.cupsInteger[8] = 5;
    return header;
  };
  const Bytes raster = WriteRaster({{photo(wide), &wide}, {photo(narrow), &narrow}});
  auto print = [&](int threads) {
    host::VectorSink sink;
    CapturedMessages messages;
    RasterSource source(raster.data(), raster.size());
    EXPECT_EQ(PrintRaster(source, 410, sink, messages, nullptr, threads).status, 0)
        << messages.Errors();
    return sink.bytes;
  };
  const Bytes one = print(1);
  ExpectSound(one, Settings(410, 16, 0, false), 2);
  for (int threads : {2, 3, 0, 64}) {
    EXPECT_TRUE(print(threads) == one) << threads << " threads";
  }
}

TEST(FilterThreads, TheJobOptionThenTheEnvironmentThenTheDefault) {
  const struct {
    const char* name;
    const char* options;
    const char* environment;
    int threads;
    int warnings;
  } cases[] = {
      {"neither", "", nullptr, 0, 0},
      {"no options at all", nullptr, nullptr, 0, 0},
      {"the environment", "media=A4", "3", 3, 0},
      {"the job option", "media=A4 inkband-threads=2 ColorModel=RGB", nullptr, 2, 0},
      {"the job option over the environment", "inkband-threads=5", "3", 5, 0},
      {"a bad job option, then the environment", "inkband-threads=many", "3", 3, 1},
      {"a bad environment", "", "0", 0, 1},
      {"both bad", "inkband-threads=257", "-1", 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedMessages messages;
    EXPECT_EQ(FilterThreads(c.options, c.environment, messages), c.threads);
    EXPECT_EQ(messages.Count("WARNING: "), c.warnings);
    EXPECT_EQ(messages.lines.size(), static_cast<size_t>(c.warnings));
  }
}

TEST(RasterFilter, SettingsThatChangeBetweenPagesStartANewJob) {
  const RasterImage rgb = Field(400, 320, PixelFormat::kRgb);
  const RasterImage grey = Field(400, 320, PixelFormat::kGrey);
  cups_page_header2_t first = HeaderFor(rgb);
  cups_page_header2_t second = HeaderFor(grey);
  cups_page_header2_t third = HeaderFor(grey);
  const InProcessRun run =
      FilterBytes(WriteRaster({{first, &rgb}, {second, &grey}, {third, &grey}}));
  EXPECT_EQ(run.result.status, 0) << run.messages.Errors();
  EXPECT_EQ(run.result.pages, 3);
  EXPECT_EQ(run.result.jobs, 2);

  // Each job is whole: the colour page alone, then the two grey pages.
  const InProcessRun colourOnly = FilterBytes(WriteRaster({{first, &rgb}}));
  ASSERT_LT(colourOnly.stream.size(), run.stream.size());
  EXPECT_TRUE(std::equal(colourOnly.stream.begin(), colourOnly.stream.end(), run.stream.begin()));
  const Bytes rest(run.stream.begin() + static_cast<std::ptrdiff_t>(colourOnly.stream.size()),
                   run.stream.end());
  ExpectSound(rest, Settings(410, 0, 10, true), 2);
}

// The four-plane override is for plain paper at quality code 0; asked for
// elsewhere the job prints as without it, and the log says so once.
TEST(RasterFilter, FourPlanesAwayFromPlainPaperAtQualityZeroIsIgnoredWithAWarning) {
  const RasterImage rgb = Field(400, 320, PixelFormat::kRgb);
  struct Case {
    const char* name;
    unsigned media;
    int qualityCode;
    int warnings;
    host::JobSettings printedAs;
  };
  host::JobSettings fourPlanes = Settings(410, 0, 0, false);
  fourPlanes.SetField(host::kFieldFourPlaneOverride, 1);
  for (const Case& c : {Case{"plain paper, code 0", 0, 0, 0, fourPlanes},
                        Case{"plain paper, code 10", 0, 10, 1, Settings(410, 0, 10, false)},
                        Case{"media 28, code 0", 28, 0, 1, Settings(410, 28, 0, false)}}) {
    SCOPED_TRACE(c.name);
    cups_page_header2_t h = HeaderFor(rgb);
    h.cupsMediaType = c.media;
    h.cupsInteger[0] = static_cast<unsigned>(c.qualityCode);
    h.cupsInteger[1] = 1;
    h.cupsInteger[2] = 1;
    const InProcessRun run = FilterBytes(WriteRaster({{h, &rgb}, {h, &rgb}}));
    EXPECT_EQ(run.result.status, 0) << run.messages.Errors();
    EXPECT_EQ(run.messages.Count("WARNING: page 1: Four Six-Level Planes is ignored"), c.warnings);
    EXPECT_EQ(run.messages.Count("WARNING: "), c.warnings);
    ExpectSound(run.stream, c.printedAs, 2);
  }
}

struct HostileCase {
  const char* name;
  std::function<void(cups_page_header2_t&)> change;
  const char* message;  // part of the ERROR line; "" when libcups refuses first
  size_t rows = 0;      // rows of data after the header (0: none)
};

TEST(RasterFilter, HostileHeadersFailWithOneErrorAndLeaveTheNextJobAlone) {
  const RasterImage good = Field(400, 400, PixelFormat::kRgb);
  const Bytes goodRaster = WriteRaster({{HeaderFor(good), &good}});
  const HostileCase cases[] = {
      {"zero width", [](auto& h) { h.cupsWidth = 0; }, ""},
      {"zero height", [](auto& h) { h.cupsHeight = 0; }, ""},
      {"enormous width",
       [](auto& h) {
         h.cupsWidth = 0x7ffffff0;
         h.cupsBytesPerLine = 0x7ffffff0u * 3;
       },
       ""},
      {"wider than a sheet",
       [](auto& h) {
         h.cupsWidth = 6000;
         h.cupsBytesPerLine = 18000;
       },
       "larger than a 9x45 inch sheet"},
      {"enormous height", [](auto& h) { h.cupsHeight = 0xffffffff; }, "larger than a 9x45"},
      {"width times depth past 32 bits",
       [](auto& h) {
         h.cupsWidth = 0x2aaaaaab;  // x 24 bits wraps to 8 in 32 bits
         h.cupsBytesPerLine = 1;
       },
       ""},
      {"bytes per line too short", [](auto& h) { h.cupsBytesPerLine -= 3; }, ""},
      {"bytes per line too long", [](auto& h) { h.cupsBytesPerLine += 3; }, ""},
      {"CMYK", [](auto& h) { h.cupsColorSpace = CUPS_CSPACE_CMYK; }, "colour space 6"},
      {"black", [](auto& h) { h.cupsColorSpace = CUPS_CSPACE_K; }, "colour space 3"},
      {"colour space outside the enum",
       [](auto& h) {
         const uint32_t word = 437918234;
         std::memcpy(&h.cupsColorSpace, &word, sizeof word);
       },
       "colour space 437918234"},
      {"colour order outside the enum",
       [](auto& h) {
         const uint32_t word = 0x80000001u;
         std::memcpy(&h.cupsColorOrder, &word, sizeof word);
       },
       "colour order 2147483649"},
      {"16 bits per colour",
       [](auto& h) {
         h.cupsBitsPerColor = 16;
         h.cupsBitsPerPixel = 48;
         h.cupsBytesPerLine *= 2;
       },
       "16 bits per colour"},
      {"1 bit grey",
       [](auto& h) {
         h.cupsColorSpace = CUPS_CSPACE_W;
         h.cupsBitsPerColor = 1;
         h.cupsBitsPerPixel = 1;
         h.cupsBytesPerLine = (h.cupsWidth + 7) / 8;
       },
       "1 bits per colour"},
      {"RGB at 8 bits per pixel",
       [](auto& h) {
         h.cupsBitsPerPixel = 8;
         h.cupsBytesPerLine = h.cupsWidth;
       },
       "8 bits per pixel for 3 colour(s)"},
      {"banded", [](auto& h) { h.cupsColorOrder = CUPS_ORDER_BANDED; }, "colour order 1"},
      {"1200 dpi", [](auto& h) { h.HWResolution[0] = h.HWResolution[1] = 1200; }, "choose 600"},
      {"600x300 dpi", [](auto& h) { h.HWResolution[1] = 300; }, "choose 600 or 300 dpi"},
      {"media 99", [](auto& h) { h.cupsMediaType = 99; }, "choose a Media Type"},
      {"quality code 3",
       [](auto& h) {
         h.cupsInteger[0] = 3;
         h.cupsInteger[1] = 1;
       },
       "choose a Print Quality Code"},
      {"empty cell",
       [](auto& h) {
         h.cupsMediaType = 28;
         h.cupsInteger[0] = 15;
         h.cupsInteger[1] = 1;
       },
       "has no planes for media type media-28 (code 28) at quality code 15: choose another Print "
       "Quality Code"},
      {"print quality 7", [](auto& h) { h.cupsInteger[8] = 7; }, "choose a Print Quality"},
      {"four planes 2", [](auto& h) { h.cupsInteger[2] = 2; }, "Four Six-Level Planes"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    cups_page_header2_t header = HeaderFor(good);
    c.change(header);
    const InProcessRun bad = FilterBytes(RawPage(header, 3 * 400 * 4));
    EXPECT_EQ(bad.result.status, 1);
    EXPECT_EQ(bad.result.pages, 0);
    ASSERT_EQ(bad.messages.Count("ERROR: "), 1) << bad.messages.Errors();
    EXPECT_NE(bad.messages.Errors().find(c.message), std::string::npos) << bad.messages.Errors();
    EXPECT_TRUE(bad.stream.empty());

    const InProcessRun next = FilterBytes(goodRaster);
    EXPECT_EQ(next.result.status, 0) << next.messages.Errors();
    EXPECT_EQ(next.result.pages, 1);
  }
}

TEST(RasterFilter, ACutRasterEndsThePageSoundlyAndFails) {
  const RasterImage image = Field(500, 400, PixelFormat::kRgb);
  const Bytes whole = WriteRaster({{HeaderFor(image), &image}, {HeaderFor(image), &image}});
  const size_t page = 1796 + image.RowBytes() * 400;
  struct Cut {
    const char* name;
    size_t bytes;
    const char* message;
    size_t soundPages;
  } cuts[] = {
      {"inside the first page's rows", 4 + 1796 + image.RowBytes() * 250 + 17,
       "page 1 ends after 250 of 400 rows", 1},
      {"inside the second page's header", 4 + page + 900, "page 2: libcups refused", 1},
      {"inside the second page's rows", 4 + page + 1796 + image.RowBytes() * 200 + 5,
       "page 2 ends after 200 of 400", 2},
      {"inside the sync word", 2, "not CUPS raster", 0},
      {"nothing", 0, "not CUPS raster", 0},
      {"only the sync word", 4, "no pages", 0},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut.bytes));
    const InProcessRun run = FilterBytes(part);
    EXPECT_EQ(run.result.status, 1);
    ASSERT_EQ(run.messages.Count("ERROR: "), 1) << run.messages.Errors();
    EXPECT_NE(run.messages.Errors().find(cut.message), std::string::npos) << run.messages.Errors();
    if (cut.soundPages > 0) ExpectSound(run.stream, Settings(410, 0, 10, false), cut.soundPages);
  }
  // Garbage after a good page is a damaged header, not the end.
  Bytes trailing = WriteRaster({{HeaderFor(image), &image}});
  trailing.resize(trailing.size() + 3000, 0xee);
  const InProcessRun run = FilterBytes(trailing);
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.pages, 1);
  EXPECT_NE(run.messages.Errors().find("page 2: libcups refused"), std::string::npos);
}

TEST(RasterFilter, ATerminationEndsThePageInHandAndTheJobWithSuccess) {
  const RasterImage image = Field(400, 400, PixelFormat::kRgb);
  const Bytes raster = WriteRaster({{HeaderFor(image), &image}, {HeaderFor(image), &image}});
  volatile std::sig_atomic_t stop = 1;
  host::VectorSink sink;
  CapturedMessages messages;
  RasterSource source(raster.data(), raster.size());
  const FilterResult result = PrintRaster(source, 410, sink, messages, &stop);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.pages, 0);
  EXPECT_EQ(messages.Count("ERROR: "), 0);
}

// The part of a sheet from (left, top), width x height pixels; outside the
// sheet, blank paper.
RasterImage Window(const RasterImage& sheet, int left, int top, int width, int height) {
  RasterImage out(width, height, sheet.format);
  const int channels = host::Channels(sheet.format);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = left + x, sy = top + y;
      const bool on = sx >= 0 && sy >= 0 && sx < sheet.width && sy < sheet.height;
      for (int c = 0; c < channels; ++c) {
        out.Row(y)[x * channels + c] = on ? sheet.Row(sy)[sx * channels + c] : 0xff;
      }
    }
  }
  return out;
}

// A raster covering the whole sheet and rasters covering only part of it
// (as Ghostscript renders a PPD's imageable area, named by the imaging box)
// print the same dots: the margins are cut once, from where the raster
// stands. Where the raster starts inside the printable area, the rest is
// blank paper.
TEST(RasterFilter, ARasterPrintsWhereItStandsOnTheSheet) {
  // A 3 x 2 inch sheet at 300 dpi (216 x 144 points); its printable area
  // starts 75 pixels in.
  const RasterImage sheet = Field(900, 600, PixelFormat::kGrey);
  cups_page_header2_t whole = HeaderFor(sheet, 300);
  const InProcessRun reference = FilterBytes(WriteRaster({{whole, &sheet}}));
  ASSERT_EQ(reference.result.status, 0) << reference.messages.Errors();
  struct Case {
    const char* name;
    float box[4];      // the imaging box, points from the sheet's bottom left
    bool blankBorder;  // the raster starts inside the printable area
  };
  const Case cases[] = {
      {"the imageable area of quarter-inch margins", {18, 18, 198, 126}, false},
      {"a box larger than the printable area", {12, 12, 204, 132}, false},
      {"half-inch margins", {36, 36, 180, 108}, true},
      {"a box at the sheet's top right", {108, 72, 216, 144}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int left = static_cast<int>(c.box[0] * 300 / 72);
    const int top = static_cast<int>((144 - c.box[3]) * 300 / 72);
    const int width = static_cast<int>((c.box[2] - c.box[0]) * 300 / 72);
    const int height = static_cast<int>((c.box[3] - c.box[1]) * 300 / 72);
    const RasterImage part = Window(sheet, left, top, width, height);
    cups_page_header2_t h = HeaderFor(part, 300);
    h.PageSize[0] = 216;
    h.PageSize[1] = 144;
    std::memcpy(h.cupsImagingBBox, c.box, sizeof c.box);
    const InProcessRun run = FilterBytes(WriteRaster({{h, &part}}));
    ASSERT_EQ(run.result.status, 0) << run.messages.Errors();
    if (!c.blankBorder) {
      EXPECT_TRUE(run.stream == reference.stream);
      continue;
    }
    // The same as the whole sheet with everything outside the raster blank.
    const RasterImage blanked = Window(Window(part, -left, -top, 900, 600), 0, 0, 900, 600);
    const InProcessRun expected = FilterBytes(WriteRaster({{whole, &blanked}}));
    EXPECT_TRUE(run.stream == expected.stream);
    EXPECT_FALSE(run.stream == reference.stream);
  }
}

// A sheet wider or longer than the feed takes is refused, naming what it
// takes; Letter's width and a 44-inch length are taken.
TEST(RasterFilter, ASheetThePrinterCannotTakeIsRefusedWithTheSizesItTakes) {
  const RasterImage strip = Field(660, 120, PixelFormat::kGrey);
  struct Case {
    unsigned width, length;  // points
    bool taken;
  } cases[] = {{612, 792, true},
               {612, 3168, true},
               {842, 1191, false},
               {613 + 2, 792, false},
               {300, 3200, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
    cups_page_header2_t h = HeaderFor(strip, 300);
    h.PageSize[0] = c.width;
    h.PageSize[1] = c.length;
    const InProcessRun run = FilterBytes(WriteRaster({{h, &strip}}));
    EXPECT_EQ(run.result.status, c.taken ? 0 : 1);
    if (!c.taken) {
      EXPECT_NE(run.messages.Errors().find("larger than the printer takes: choose A4, Letter"),
                std::string::npos)
          << run.messages.Errors();
    }
  }
}

}  // namespace
}  // namespace inkband::cups_driver::testing
