// `inkband inspect` run as a user runs it, on what a file may hold rather
// than what it should: endless or huge input, streams that claim lengths far
// beyond their bytes, bytes meant for a terminal, and outputs that cannot be
// written. Every case checks the message, the exit status, that no file is
// left behind and, where memory is the point, the tool's peak memory as the
// kernel measured it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/image_pnm.h"
#include "support/pipeline_host.h"
#include "support/stream_bytes.h"
#include "tool_runner.h"

namespace inkband::host::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Peak memory a run may reach where memory is the point. The tool itself
// needs about 6 MB; the sanitizers' own memory comes on top.
constexpr long kPeakKb = kSanitized ? 160 * 1024 : 48 * 1024;

using Outcome = ToolRun;

void Spit(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

using inkband::testing::Cat;
using namespace inkband::testing::stream_bytes;

Bytes Repeat(const Bytes& part, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// One page of the default six-plane job whose raster skips claim far more
// lines than the stream holds bytes: skips of 32767 bands each, then one
// band of empty planes.
Bytes ClaimedLength(size_t skips) {
  return Cat({kHeader, Repeat({0x1B, 0x28, 0x65, 0x02, 0x00, 0x7F, 0xFF}, skips), kSix,
              Repeat(kEmpty, 6)});
}

class Inspect : public inkband::testing::ScratchDirTest {
 protected:
  Inspect() : ScratchDirTest("inspect") {}

  // Runs inkband with the arguments, standard input from input, standard
  // output to output ("" to read it back, "closed" to start it closed,
  // "gone" a pipe whose reader has gone).
  Outcome Inkband(const std::vector<std::string>& args, const std::string& input = "/dev/null",
                  const std::string& output = "") const {
    ToolIo io;
    io.input = input;
    io.output = output;
    int pipe[2] = {-1, -1};
    if (output == "gone") {
      EXPECT_EQ(::pipe(pipe), 0);
      ::close(pipe[0]);
      io.outputFd = pipe[1];
    }
    Outcome run = RunTool(dir_, args, io);
    if (pipe[1] != -1) ::close(pipe[1]);
    return run;
  }
};

// Input read as it goes: endless zeros, and a 300 MB file of zeros (sparse,
// so it costs the test no disk), are faults at byte 0 found at once.
TEST_F(Inspect, EndlessOrHugeInputIsJudgedByItsFirstBytes) {
  {
    std::ofstream(At("zeros.prn")).close();
    fs::resize_file(At("zeros.prn"), 300u << 20);
  }
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string file;
  } cases[] = {
      {"/dev/zero by name", {"inspect", "/dev/zero"}, "/dev/null", "/dev/zero"},
      {"/dev/zero on standard input", {"inspect", "-"}, "/dev/zero", "-"},
      {"/dev/zero with previews",
       {"inspect", "/dev/zero", "--png", At("p")},
       "/dev/null",
       "/dev/zero"},
      {"300 MB of zeros", {"inspect", At("zeros.prn")}, "/dev/null", At("zeros.prn")},
  };
  for (const Case& c : cases) {
    const Outcome run = Inkband(c.args, c.input);
    EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, "inkband: " + c.file + ": fault at byte 0: expected ESC ( but found 00 00\n")
        << c.name;
    EXPECT_NE(run.out.find("stream: 5 bytes read up to the fault, 0 pages"), std::string::npos)
        << c.name << ": " << run.out;
    EXPECT_LT(run.peakKb, kPeakKb) << c.name;
    EXPECT_EQ(Leftovers({"zeros.prn"}), std::vector<std::string>{}) << c.name;
  }
}

// What a complete job needs, and what "sound" does not cover.
TEST_F(Inspect, AnIncompleteJobIsAFaultAndABlankOneIsSound) {
  Spit(At("empty.prn"), {});
  Spit(At("headers.prn"), Cat({kHeader, kHeader, kHeader}));  // three pages without ink
  Spit(At("cut-header.prn"), Cat({kHeader, Bytes(kHeader.begin(), kHeader.begin() + 6)}));
  Spit(At("cut-band.prn"), Cat({kHeader, kSix, Repeat(kEmpty, 4)}));
  Spit(At("no-bands.prn"), Cat({kHeader, kSix}));
  struct Case {
    const char* file;
    int status;
    std::string summary, message;
  } cases[] = {
      {"empty.prn", 1, "stream: 0 bytes read up to the fault, 0 pages",
       "fault at byte 0: empty stream: a job has at least one page, and every page starts with "
       "its header ESC ( I, ESC ( J"},
      {"headers.prn", 0,
       "stream: 57 bytes, 3 pages, job CMYKcm at 4 bits per pixel: sound, no "
       "ink on any page",
       ""},
      {"cut-header.prn", 1, "2 pages",
       "fault at byte 25: page header ESC ( I not followed by ESC ( J"},
      {"cut-band.prn", 1, "1 page",
       "fault at byte 50: stream ends inside band 0, which has 4 of 6 planes"},
      {"no-bands.prn", 1, "1 page",
       "fault at byte 30: stream ends after a raster skip or colour list without band data after "
       "it"},
  };
  for (const Case& c : cases) {
    const Outcome run = Inkband({"inspect", At(c.file)});
    EXPECT_EQ(run.status, c.status) << c.file << ": " << run.err;
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << c.file << ": " << run.out;
    EXPECT_EQ(run.err,
              c.message.empty() ? "" : "inkband: " + At(c.file).string() + ": " + c.message + "\n")
        << c.file;
  }
}

// A few kilobytes of raster skips claim hundreds of millions of lines: the
// preview is refused for what it is, naming its file, before anything is
// drawn; with a shrink that brings it within the limit it is drawn in flat
// memory. Past the limit of PNG itself, that is said instead.
TEST_F(Inspect, PreviewsOfClaimedLengthsAreRefusedOrDrawnInBoundedMemory) {
  Spit(At("skips.prn"), ClaimedLength(700));    // 4960 bytes, 366990416 lines
  Spit(At("taller.prn"), ClaimedLength(4100));  // 28.7 KB, 2149515216 lines
  const std::vector<std::string> inputs = {"skips.prn", "taller.prn"};
  const std::string preview = At("p-1.png").string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"too large",
       {"inspect", At("skips.prn"), "--png", At("p")},
       preview + ": page 1 is too large to decode: its preview would be 1 x 366990416 pixels, "
                 "more than the limit of 268435456 (--shrink makes it smaller)"},
      {"taller than PNG",
       {"inspect", At("taller.prn"), "--png", At("p")},
       preview + ": the preview of page 1 would be 1 x 2149515216 pixels, taller than a PNG can "
                 "be (2147483647 rows)"},
  };
  for (const Case& c : cases) {
    const Outcome run = Inkband(c.args);
    EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, "inkband: " + c.message + "\n") << c.name;
    EXPECT_LT(run.peakKb, kPeakKb) << c.name;
    EXPECT_EQ(Leftovers(inputs), std::vector<std::string>{}) << c.name;
  }
  // The stream is sound; shrunk 64 times its preview is 1 x 5734226 pixels.
  const Outcome shrunk = Inkband({"inspect", At("skips.prn"), "--png", At("p"), "--shrink", "64"});
  EXPECT_EQ(shrunk.status, 0) << shrunk.err;
  EXPECT_LT(shrunk.peakKb, kPeakKb);
  EXPECT_EQ(Leftovers(inputs), std::vector<std::string>{"p-1.png"});
}

// Previews are drawn a page at a time and released: six pages cost no more
// memory than one.
TEST_F(Inspect, PreviewMemoryIsFlatInPageCount) {
  Spit(At("field.ppm"), EncodePnm(ColourField(1600, 1200)));
  const std::string image = At("field.ppm");
  ASSERT_EQ(Inkband({"print", image, "-o", At("one.prn"), "-q"}).status, 0);
  ASSERT_EQ(Inkband({"print", image, image, image, image, image, image, "-o", At("six.prn"), "-q"})
                .status,
            0);
  const Outcome one = Inkband({"inspect", At("one.prn"), "--png", At("one")});
  const Outcome six = Inkband({"inspect", At("six.prn"), "--png", At("six")});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(six.status, 0) << six.err;
  EXPECT_TRUE(fs::exists(At("six-6.png")));
  EXPECT_EQ(fs::file_size(At("one-1.png")), fs::file_size(At("six-6.png")));
  EXPECT_LT(one.peakKb, kPeakKb);
  EXPECT_LT(six.peakKb, one.peakKb + 2048) << "one page " << one.peakKb << " KB";
  // Nor is anything kept per page until the previews are put in place: 8000
  // pages of one pixel cost what 100 do (a few hundred bytes a page would
  // show as two megabytes or more). The sanitizers' allocator grows by itself
  // over many pages, so the figure means something only without them.
  if (kSanitized) return;
  long peak[2] = {};
  for (const int pages : {100, 8000}) {
    Bytes pixels;
    for (int i = 0; i < pages; ++i) {
      const Bytes pixel = EncodePnm(Solid(1, 1, PixelFormat::kGrey, {0}));
      pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    }
    Spit(At("pixels.pgm"), pixels);
    ASSERT_EQ(
        Inkband({"print", At("pixels.pgm"), "-o", At("pixels.prn"), "-q", "--threads", "1"}).status,
        0);
    fs::create_directory(At("previews"));
    const Outcome run = Inkband({"inspect", At("pixels.prn"), "--png", At("previews/p")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(At("previews/p-" + std::to_string(pages) + ".png")));
    peak[pages == 8000] = run.peakKb;
    fs::remove_all(At("previews"));
  }
  EXPECT_LT(peak[1], peak[0] + 1024) << "100 pages " << peak[0] << " KB";
}

// Control sequences in a colour list reach neither the terminal nor the JSON
// report as they stand, and a long field is cut short.
TEST_F(Inspect, StreamBytesAreEchoedEscaped) {
  Bytes letters = {0x1B, ']', '0', ';', 'x', 0x07, 0x1B, '[', '2', 'J', 0xE9};
  letters.insert(letters.end(), 200, 'Z');
  Spit(At("escapes.prn"), Cat({kHeader,
                               {0x1B, 0x28, 0x4C, static_cast<uint8_t>(letters.size()),
                                static_cast<uint8_t>(letters.size() >> 8)},
                               letters}));
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"inspect", At("escapes.prn")};
    if (json) args.push_back("--json");
    const Outcome run = Inkband(args);
    EXPECT_EQ(run.status, 1);
    for (const std::string& text : {run.out, run.err}) {
      for (const char c : text) {
        ASSERT_TRUE((c >= 0x20 && c < 0x7f) || c == '\n') << int(static_cast<uint8_t>(c)) << text;
      }
    }
    const std::string shown = json ? "\\\\x1b]0;x\\\\x07\\\\x1b[2J\\\\xe9ZZZZZ... (211 bytes)"
                                   : "\\x1b]0;x\\x07\\x1b[2J\\xe9ZZZZZ... (211 bytes)";
    EXPECT_NE((json ? run.out : run.err).find("colour list '" + shown + "'"), std::string::npos)
        << run.out << run.err;
  }
}

// Output that cannot be written is an error with a message, never a silent
// success nor a silent death by SIGPIPE: a full device, a closed standard
// output, a pipe whose reader has gone; help and the version too.
TEST_F(Inspect, UnwritableStandardOutputFails) {
  Spit(At("headers.prn"), kHeader);
  Spit(At("page.pgm"), EncodePnm(GreyRamp(30, 20)));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string output, message;
  } cases[] = {
      {"inspect to a full device",
       {"inspect", At("headers.prn")},
       "/dev/full",
       "standard output: cannot write (No space left on device)"},
      {"inspect to a closed output",
       {"inspect", At("headers.prn")},
       "closed",
       "standard output: cannot write (Bad file descriptor)"},
      {"JSON to a full device",
       {"inspect", At("headers.prn"), "--json"},
       "/dev/full",
       "standard output: cannot write (No space left on device)"},
      {"demo to a full device",
       {"demo", "-o", At("demo")},
       "/dev/full",
       "standard output: cannot write (No space left on device)"},
      {"a stream to a full device",
       {"print", At("page.pgm"), "-o", "-", "-q"},
       "/dev/full",
       "standard output: cannot write (No space left on device)"},
      {"a stream to a closed output",
       {"print", At("page.pgm"), "-o", "-", "-q"},
       "closed",
       "standard output: cannot write (Bad file descriptor)"},
      {"a stream to a pipe whose reader has gone",
       {"print", At("page.pgm"), "-o", "-", "-q"},
       "gone",
       "standard output: cannot write (Broken pipe)"},
      {"a report to a pipe whose reader has gone",
       {"inspect", At("headers.prn")},
       "gone",
       "standard output: cannot write (Broken pipe)"},
      {"help to a full device",
       {"--help"},
       "/dev/full",
       "standard output: cannot write (No space left on device)"},
      {"the version to a full device",
       {"--version"},
       "/dev/full",
       "standard output: cannot write (No space left on device)"},
      {"print's help to a full device",
       {"print", "--help"},
       "/dev/full",
       "standard output: cannot write (No space left on device)"},
      {"inspect's help to a closed output",
       {"inspect", "--help"},
       "closed",
       "standard output: cannot write (Bad file descriptor)"},
      {"demo's help to a pipe whose reader has gone",
       {"demo", "--help"},
       "gone",
       "standard output: cannot write (Broken pipe)"},
  };
  for (const Case& c : cases) {
    const Outcome run = Inkband(c.args, "/dev/null", c.output);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.signal, 0) << c.name;
    EXPECT_EQ(run.err, "inkband: " + c.message + "\n") << c.name;
  }
}

// Messages say what they mean: an unknown command is named, and counts of
// one are singular.
TEST_F(Inspect, WordsAreRight) {
  const Outcome unknown = Inkband({"frobnicate", At("job.prn")});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err,
            "inkband: unknown command 'frobnicate' (the commands are print, inspect, demo; see "
            "inkband --help)\n");
  Spit(At("line.pgm"), EncodePnm(Solid(30, 1, PixelFormat::kGrey, {0})));  // one black line
  const std::vector<std::string> grey = {"--grey", "--media", "7", "--quality", "15"};
  std::vector<std::string> print = {"print", At("line.pgm"), "-o", At("job.prn")};
  print.insert(print.end(), grey.begin(), grey.end());
  const Outcome printed = Inkband(print);
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.err.find("printed 1 page to"), std::string::npos) << printed.err;
  EXPECT_NE(printed.err.find(": 1 plane K, 1 bit per pixel,"), std::string::npos) << printed.err;
  std::vector<std::string> inspect = {"inspect", At("job.prn")};
  inspect.insert(inspect.end(), grey.begin(), grey.end());
  const Outcome report = Inkband(inspect);
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("    K  unpacked, 2 levels: 27 bytes, 1 line\n"), std::string::npos)
      << report.out;
  EXPECT_NE(report.out.find(", 1 page, job K at 1 bit per pixel: sound\n"), std::string::npos)
      << report.out;
}

TEST_F(Inspect, AnEmptyPreviewPrefixIsRefused) {
  Spit(At("headers.prn"), kHeader);
  const Outcome run = Inkband({"inspect", At("headers.prn"), "--png", ""});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("an empty prefix names no file"), std::string::npos) << run.err;
  EXPECT_EQ(Leftovers({"headers.prn"}), std::vector<std::string>{});
}

// A fault after sound pages keeps none of their previews.
TEST_F(Inspect, NoPreviewIsKeptWhenTheStreamHasAFault) {
  Spit(At("field.ppm"), EncodePnm(ColourField(60, 40)));
  ASSERT_EQ(Inkband({"print", At("field.ppm"), At("field.ppm"), "-o", At("job.prn"), "-q"}).status,
            0);
  std::string stream = SlurpFile(At("job.prn"));
  stream.resize(stream.size() - 2);
  Spit(At("cut.prn"), Bytes(stream.begin(), stream.end()));
  const Outcome run = Inkband({"inspect", At("cut.prn"), "--png", At("p")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("page 2 at byte"), std::string::npos) << run.out;
  EXPECT_EQ(Leftovers({"field.ppm", "job.prn", "cut.prn"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace inkband::host::testing
