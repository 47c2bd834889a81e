// The rastertoinkband program as cupsd runs it: its pages byte for byte the
// stream `inkband print` makes of the same rows with the same settings, its
// refusals of a missing or unreadable PPD and of bad arguments, and a
// SIGTERM while it waits for raster.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "cups_test_support.h"
#include "image/image_pnm.h"
#include "print/job_choices.h"
#include "print/printable_area.h"

extern char** environ;

namespace inkband::cups_driver::testing {
namespace {

RasterImage Scene(int w, int h, PixelFormat format, int seed) {
  RasterImage image(w, h, format);
  const int channels = host::Channels(format);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Ramps, a white band and a dark block, so every plane gets ink.
        int v = (x * 255 / w + c * 85 + y * seed) & 0xff;
        if (y % 97 < 20) v = 255;
        if (x > w / 3 && x < w / 2 && y > h / 4 && y < h / 2) v = c == seed % channels ? 10 : 200;
        image.Row(y)[x * channels + c] = static_cast<uint8_t>(v);
      }
    }
  }
  return image;
}

RasterImage Crop(const RasterImage& sheet, const host::PrintableArea& area) {
  RasterImage out(area.width, area.height, sheet.format);
  const int channels = host::Channels(sheet.format);
  for (int y = 0; y < area.height; ++y) {
    const uint8_t* from = area.Crop(sheet.Row(area.top + y), channels);
    std::copy(from, from + out.RowBytes(), out.Row(y));
  }
  return out;
}

class FilterProgram : public TempDirTest {};

struct IdentityCase {
  const char* name;
  int model;
  PixelFormat format;
  int dpi;
  unsigned media;
  unsigned printQuality;  // cupsInteger[8]
  int explicitQuality;    // -1: none
  bool fourPlanes;
  int width, height;
  int quality;  // the quality code the tool is given
  // The halftoning threads asked for, in the job's options and the
  // environment: the bytes must not change.
  const char* options = "";
  const char* environment = "";
};

TEST_F(FilterProgram, PagesAreByteForByteWhatInkbandPrintMakesOfTheSameRows) {
  const IdentityCase cases[] = {
      {"colour, normal, two pages", 410, PixelFormat::kRgb, 600, 0, 4, -1, false, 1200, 800, 10},
      {"grey at 300 dpi on media 29, high", 412, PixelFormat::kGrey, 300, 29, 5, -1, false, 700,
       500, 0},
      {"quality code 0 by name, four planes, one thread", 411, PixelFormat::kRgb, 600, 0, 4, 0,
       true, 900, 600, 0, "inkband-threads=1"},
      {"six planes on three threads from the environment", 410, PixelFormat::kRgb, 600, 16, 5, -1,
       false, 900, 600, 0, "", "INKBAND_THREADS=3 "},
      {"a Letter-wide sheet cut to 8 inches, draft", 413, PixelFormat::kRgb, 600, 16, 3, -1, false,
       5100, 425, 10},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RasterImage first = Scene(c.width, c.height, c.format, 3);
    const RasterImage second = Scene(c.width, c.height, c.format, 5);
    cups_page_header2_t header = HeaderFor(first, c.dpi);
    header.cupsMediaType = c.media;
    header.cupsInteger[8] = c.printQuality;
    if (c.explicitQuality >= 0) {
      header.cupsInteger[0] = static_cast<unsigned>(c.explicitQuality);
      header.cupsInteger[1] = 1;
    }
    header.cupsInteger[2] = c.fourPlanes ? 1 : 0;
    Spit(At("job.ras"), WriteRaster({{header, &first}, {header, &second}}));
    const Outcome filter =
        Run(c.environment + FilterCommand(PpdOf(c.model), At("job.ras").string(), c.options));
    ASSERT_EQ(filter.status, 0) << filter.err;
    EXPECT_NE(filter.err.find("PAGE: 2 1"), std::string::npos) << filter.err;

    host::JobChoices choices;
    choices.model = static_cast<int16_t>(c.model);
    choices.media = static_cast<int16_t>(c.media);
    choices.quality = static_cast<int16_t>(c.quality);
    choices.grey = c.format == PixelFormat::kGrey;
    const int bpp = host::DescribeJob(host::SettingsFor(choices)).bitsPerPixel;
    const host::PrintableArea area = host::PrintableAreaOf(c.width, c.height, c.dpi, c.dpi, bpp);
    Spit(At("1.pnm"), host::EncodePnm(Crop(first, area)));
    Spit(At("2.pnm"), host::EncodePnm(Crop(second, area)));
    std::string tool = std::string("'") + INKBAND_TOOL + "' print -q -o - '" +
                       At("1.pnm").string() + "' '" + At("2.pnm").string() + "' --model " +
                       std::to_string(c.model) + " --media " + std::to_string(c.media) +
                       " --quality " + std::to_string(c.quality) +
                       " --paper Letter --band-resolution " + std::to_string(c.dpi);
    if (choices.grey) tool += " --grey";
    if (c.fourPlanes) tool += " --four-planes";
    const Outcome print = Run(tool);
    ASSERT_EQ(print.status, 0) << print.err;
    ASSERT_FALSE(print.out.empty());
    EXPECT_TRUE(filter.out == print.out)
        << "filter " << filter.out.size() << " bytes, inkband print " << print.out.size();
  }
}

TEST_F(FilterProgram, AMissingOrUnreadablePpdOrBadArgumentsFailWithOneErrorLine) {
  const RasterImage image = Scene(400, 400, PixelFormat::kRgb, 1);
  Spit(At("job.ras"), WriteRaster({{HeaderFor(image), &image}}));
  Spit(At("junk.ppd"), {'n', 'o', 't', ' ', 'a', ' ', 'P', 'P', 'D', '\n'});
  Spit(At("model9.ppd"), {});
  {
    // A sound PPD of another model number.
    std::string text = SlurpFile(PpdOf(410));
    text.replace(text.find("*cupsModelNumber: 410"), 21, "*cupsModelNumber: 9");
    Spit(At("model9.ppd"), Bytes(text.begin(), text.end()));
  }
  const std::string job = At("job.ras").string();
  struct Case {
    const char* name;
    std::string command;
    const char* message;
  } cases[] = {
      {"no PPD", FilterCommand("", job), "ERROR: no PPD file"},
      {"missing PPD", FilterCommand(At("gone.ppd").string(), job), "cannot read the PPD file"},
      {"not a PPD", FilterCommand(At("junk.ppd").string(), job), "cannot read the PPD file"},
      {"another model", FilterCommand(At("model9.ppd").string(), job), "model number 9 is not"},
      {"missing raster file", FilterCommand(PpdOf(410), At("gone.ras").string()),
       "gone.ras: cannot open"},
      {"too few arguments", std::string("'") + RASTERTOINKBAND + "' 1 user title", "Usage:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Run(c.command);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  // Standard input works as well as a file.
  const Outcome piped = Run(FilterCommand(PpdOf(410), "") + " <'" + job + "'");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_FALSE(piped.out.empty());
}

// Cancelling: cupsd sends SIGTERM while the filter waits for rows; then the
// backend may be gone too, so that the last writes fail. Either way the job
// ends with success and no ERROR line (which would become the cancelled
// job's message); a failed write after the signal is only a DEBUG line.
TEST_F(FilterProgram, SigtermWhileWaitingForRowsEndsThePageAndTheJobWithSuccess) {
  const RasterImage image = Scene(600, 600, PixelFormat::kRgb, 2);
  const Bytes raster = WriteRaster({{HeaderFor(image), &image}});
  struct CancelCase {
    const char* name;
    bool backendGone;  // the output is a pipe whose reader has closed it
  };
  for (const CancelCase& c : {CancelCase{"output kept", false}, CancelCase{"backend gone", true}}) {
    SCOPED_TRACE(c.name);
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    int output[2] = {-1, -1};
    int out = -1;
    if (c.backendGone) {
      ASSERT_EQ(::pipe(output), 0);
      out = output[1];
    } else {
      out = ::open(At("out.prn").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const int err = ::open(At("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    if (c.backendGone) posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string ppd = "PPD=" + PpdOf(410);
    char* const envp[] = {const_cast<char*>(ppd.c_str()), nullptr};
    char* const argv[] = {const_cast<char*>(RASTERTOINKBAND),
                          const_cast<char*>("1"),
                          const_cast<char*>("user"),
                          const_cast<char*>("title"),
                          const_cast<char*>("1"),
                          const_cast<char*>(""),
                          nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, RASTERTOINKBAND, &actions, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(out);
    ::close(err);
    // The header and half the rows; then the filter waits for more.
    const size_t half = 4 + 1796 + image.RowBytes() * 300;
    ASSERT_EQ(::write(input[1], raster.data(), half), static_cast<ssize_t>(half));
    // Wait (bounded) until the filter has started the page.
    for (int i = 0;
         i < 200 && SlurpFile(At("err.txt")).find("INFO: Printing page 1") == std::string::npos;
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (c.backendGone) ::close(output[0]);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    for (int i = 0; i < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ::close(input[1]);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "the filter did not end within 5 seconds of SIGTERM";
    }
    const std::string messages = SlurpFile(At("err.txt"));
    ASSERT_TRUE(WIFEXITED(status)) << messages;
    EXPECT_EQ(WEXITSTATUS(status), 0) << messages;
    EXPECT_NE(messages.find("PAGE: 1 1"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("ERROR"), std::string::npos) << messages;
    if (c.backendGone) {
      EXPECT_NE(messages.find("DEBUG: cannot write the printer data (Broken pipe)"),
                std::string::npos)
          << messages;
      continue;
    }
    const Outcome inspect = Run(std::string("'") + INKBAND_TOOL + "' inspect '" +
                                At("out.prn").string() + "' --model 410 --quality 10");
    EXPECT_EQ(inspect.status, 0) << inspect.out << inspect.err;
    EXPECT_NE(inspect.out.find("1 page"), std::string::npos) << inspect.out;
  }
}

}  // namespace
}  // namespace inkband::cups_driver::testing
