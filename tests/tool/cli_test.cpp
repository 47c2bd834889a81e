// The inkband program run as a user runs it: its output files, messages and
// exit statuses, for good input and for every kind of bad input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/image_png.h"
#include "image/image_pnm.h"
#include "image/image_reader.h"
#include "image/test_chart.h"
#include "support/pipeline_host.h"
#include "support/scratch_dir.h"
#include "test_image_writers.h"

namespace inkband::host::testing {
namespace {

namespace fs = std::filesystem;

using Outcome = inkband::testing::ShellRun;
using inkband::testing::SlurpFile;

void Spit(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class Tool : public inkband::testing::ScratchDirTest {
 protected:
  Tool() : ScratchDirTest("cli") {}

  // Runs inkband with the arguments (each quoted for the shell).
  Outcome Inkband(const std::vector<std::string>& args) const {
    std::string command = std::string("'") + INKBAND_TOOL + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    return inkband::testing::RunShell(dir_, command + " </dev/null");
  }
};

TEST_F(Tool, PrintsImagesAndInspectsTheStream) {
  Spit(At("ramp.png"), EncodePng(GreyRamp(90, 40)));
  Spit(At("field.ppm"), EncodePnm(ColourField(70, 33)));
  const Outcome print =
      Inkband({"print", At("ramp.png"), At("field.ppm"), "-o", At("job.prn"), "-q"});
  ASSERT_EQ(print.status, 0) << print.err;
  EXPECT_EQ(print.err, "");
  const Outcome inspect = Inkband({"inspect", At("job.prn"), "--png", At("preview")});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  EXPECT_NE(inspect.out.find("2 pages"), std::string::npos) << inspect.out;
  EXPECT_NE(inspect.out.find("sound"), std::string::npos) << inspect.out;
  for (const char* name : {"preview-1.png", "preview-2.png"}) {
    const RasterImage preview = ReadImageFile(At(name));
    EXPECT_EQ(preview.format, PixelFormat::kRgb) << name;
    EXPECT_GT(preview.width, 0) << name;
  }
  const Outcome json = Inkband({"inspect", At("job.prn"), "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out.rfind("{\"job\": ", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"sound\": true"), std::string::npos) << json.out;
  // Standard output carries the same stream as the file.
  const Outcome piped = Inkband({"print", At("ramp.png"), At("field.ppm"), "-o", "-", "-q"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, SlurpFile(At("job.prn")));
}

TEST_F(Tool, BadInputFailsWithOneLineNamingTheProblemAndLeavesNoOutput) {
  Spit(At("good.png"), EncodePng(GreyRamp(30, 20)));
  const std::vector<uint8_t> png = EncodePng(ColourField(30, 20));
  Spit(At("cut.png"), std::vector<uint8_t>(png.data(), png.data() + png.size() / 2));
  Spit(At("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
  Spit(At("wide.png"), EncodePng(GreyRamp(900, 3)));
  Spit(At("short.rec"), std::vector<uint8_t>(10, 0));
  Spit(At("empty.icc"), {});
  // Two PNM images in one file, the second cut short.
  std::vector<uint8_t> two = EncodePnm(GreyRamp(4, 3));
  const std::vector<uint8_t> second = EncodePnm(GreyRamp(4, 3));
  two.insert(two.end(), second.begin(), second.end() - 2);
  Spit(At("two.pgm"), two);
  const std::string out = At("out.prn");
  const std::vector<std::string> inputs = {"good.png",  "cut.png",   "notes.txt", "wide.png",
                                           "short.rec", "empty.icc", "two.pgm"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {"missing image",
       {"print", At("missing.png"), "-o", out},
       1,
       At("missing.png").string() + ": cannot open (No such file or directory)"},
      {"unsupported format",
       {"print", At("notes.txt"), "-o", out},
       1,
       At("notes.txt").string() + ": unsupported image format"},
      {"truncated image",
       {"print", At("cut.png"), "-o", out},
       1,
       At("cut.png").string() + ": truncated or corrupt PNG (read beyond end of data)"},
      {"bad second page",
       {"print", At("good.png"), At("cut.png"), "-o", out},
       1,
       At("cut.png").string() + ": truncated or corrupt PNG (read beyond end of data)"},
      {"empty plane configuration",
       {"print", At("good.png"), "-o", out, "--model", "413", "--media", "29", "--quality", "10"},
       1,
       "model 413 has no planes for media 29, quality 10 in colour; combinations that work: "
       "media 0 quality 0,10,15,20; media 28 quality 0,10; media 16 quality 0,5,10;"},
      {"model out of range",
       {"print", At("good.png"), "-o", out, "--model", "409"},
       2,
       "--model: Value 409 not in range 410 to 413"},
      {"mode out of range", {"print", At("good.png"), "-o", out, "--mode", "2"}, 2, "--mode"},
      {"unknown media code",
       {"print", At("good.png"), "-o", out, "--media", "2"},
       2,
       "--media: 2 is not a media code (the codes are 0, 28, 16, 26, 29, 22, 7, 27, 18, 1, 8, "
       "31, 32, 33)"},
      {"media code beyond any number",
       {"print", At("good.png"), "-o", out, "--media", "99999999999"},
       2,
       "--media: 99999999999 is not a media code (the codes are 0, 28,"},
      {"unknown quality code",
       {"print", At("good.png"), "-o", out, "--quality", "1"},
       2,
       "--quality: 1 is not a quality code (the codes are 0, 5, 10, 15, 20)"},
      {"density not a number",
       {"print", At("good.png"), "-o", out, "--image-dpi", "nan"},
       2,
       "--image-dpi: Value nan is not a number"},
      {"density infinite",
       {"print", At("good.png"), "-o", out, "--image-dpi", "inf"},
       2,
       "--image-dpi: Value inf not in range"},
      {"a misspelt program option",
       {"--versio"},
       2,
       "unknown option '--versio' (before a command only --help and --version are taken"},
      {"standard input twice",
       {"print", "-", "-", "-o", out},
       2,
       "images: - (standard input) is given more than once; it can be read once"},
      {"an empty profile",
       {"print", At("good.png"), "-o", out, "--input-profile", At("empty.icc")},
       1,
       At("empty.icc").string() + ": empty file, not an ICC profile"},
      {"a directory as settings record",
       {"print", At("good.png"), "-o", out, "--settings", dir_.string()},
       1,
       dir_.string() + ": cannot read (Is a directory)"},
      {"second image of a stream cut short",
       {"print", At("two.pgm"), "-o", out},
       1,
       At("two.pgm").string() + " (image 2): truncated pixel data"},
      {"resolution option no longer taken",
       {"print", At("good.png"), "-o", out, "--dpi", "300"},
       2,
       "--dpi: no longer taken: the printer prints at the job's resolution; use --image-dpi N"},
      {"unknown paper",
       {"print", At("good.png"), "-o", out, "--paper", "A3"},
       2,
       "--paper: paper size 'A3' is not one of A4, Letter, Legal, A5, 4x6, 5x7 or a custom WxHmm "
       "or WxHin"},
      {"fit and a density at once",
       {"print", At("good.png"), "-o", out, "--fit", "--image-dpi", "300"},
       2,
       "--image-dpi excludes --fit"},
      {"r command out of range",
       {"print", At("good.png"), "-o", out, "--r-command", "-1"},
       2,
       "--r-command"},
      {"output directory missing",
       {"print", At("good.png"), "-o", At("no/such/dir.prn")},
       1,
       At("no/such/dir.prn").string() + ": cannot create (No such file or directory)"},
      {"output device full",
       {"print", At("good.png"), "-o", "/dev/full"},
       1,
       "/dev/full: cannot write (No space left on device)"},
      {"output is a directory",
       {"print", At("good.png"), "-o", dir_.string()},
       1,
       dir_.string() + ": cannot create (Is a directory)"},
      {"wider than printable",
       {"print", At("wide.png"), "-o", out, "--paper", "50x50mm"},
       1,
       At("wide.png").string() +
           ": image is 900 x 3 pixels (1.5 x 0.005 in at 600 dpi), larger than the printable area "
           "of custom 50 x 50 mm: 881 x 881 dots (1.47 x 1.47 in); use --fit to scale it or "
           "--crop to cut it"},
      {"settings record of the wrong size",
       {"print", At("good.png"), "-o", out, "--settings", At("short.rec")},
       1,
       At("short.rec").string() + ": a settings record is exactly 190 bytes, this file has 10"},
      {"no image at all", {"print", "-o", out}, 2, "files is required"},
      {"a directory as image",
       {"print", dir_.string(), "-o", out},
       1,
       dir_.string() + ": cannot read (Is a directory)"},
  };
  for (const Case& c : cases) {
    const Outcome run = Inkband(c.args);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_EQ(run.err.rfind("inkband: " + c.message, 0), 0u) << c.name << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
    EXPECT_EQ(Leftovers(inputs), std::vector<std::string>{}) << c.name;
  }
}

// Bytes of a file's header, of a file name or of an argument reach the
// terminal escaped, in every message of every command: a control sequence
// is shown, never obeyed, and a newline cannot forge a second line.
TEST_F(Tool, BytesFromFilesAndNamesReachTheTerminalEscaped) {
  const std::string sequence = "\x1b]0;PWNED\x07\x1b[2J";
  const std::string shown = "\\x1b]0;PWNED\\x07\\x1b[2J";
  const auto text = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
  Spit(At("tuple.pam"),
       text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE " + sequence + "\nENDHDR\nabc"));
  Spit(At("field.pam"), text("P7\nWIDTH 1\n" + sequence + " 1\nENDHDR\n"));
  const std::string named = "a\nb" + sequence + ".pgm";
  Spit(At(named), EncodePnm(GreyRamp(3, 2)));
  ASSERT_EQ(Inkband({"print", At("tuple.pam"), "-o", At("x.prn"), "-q"}).status, 1);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {"a PAM tuple type", {"print", At("tuple.pam"), "-o", At("x.prn")}, "'" + shown + "'"},
      {"a PAM header field", {"print", At("field.pam"), "-o", At("x.prn")}, "field " + shown},
      {"a file name", {"print", At(named), "-o", At("x.prn")}, "printed 1 page to"},
      {"a file name as output", {"print", At(named), "-o", At("out" + sequence)}, "out" + shown},
      {"a stream's name", {"inspect", At(named)}, "a\\x0ab" + shown + ".pgm: fault at byte 0"},
      {"an argument", {"print", At("x.pgm"), "-o", "x", "--paper", sequence}, shown},
      {"a command", {sequence}, "unknown command '" + shown + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Inkband(c.args);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const char ch : run.err) {
      ASSERT_TRUE((ch >= 0x20 && ch < 0x7f) || ch == '\n') << int(static_cast<uint8_t>(ch));
    }
    EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
  }
}

TEST_F(Tool, FitScalesWideImagesToThePrintableWidth) {
  Spit(At("wide.png"), EncodePng(GreyRamp(900, 4)));
  const Outcome print =
      Inkband({"print", At("wide.png"), "-o", At("fit.prn"), "--paper", "50x50mm", "--fit", "-q"});
  ASSERT_EQ(print.status, 0) << print.err;
  const Outcome inspect = Inkband({"inspect", At("fit.prn"), "--json"});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  // The 881 dots of the printable width at 4 bits; the ramp's white left end
  // carries no ink, its dark right end does, up to the last pixel.
  EXPECT_NE(inspect.out.find("\"line_bytes\": 441"), std::string::npos) << inspect.out;
}

// A PNG with a pHYs chunk of the given pixels per inch (stored per metre).
std::vector<uint8_t> WithDensity(std::vector<uint8_t> png, double perInch) {
  const auto perMetre = static_cast<uint32_t>(perInch / 0.0254 + 0.5);
  std::vector<uint8_t> chunk = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};
  for (int axis = 0; axis < 2; ++axis) {
    for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<uint8_t>(perMetre >> (24 - 8 * i)));
  }
  chunk.push_back(1);  // per metre
  const auto crc = static_cast<uint32_t>(crc32(0, chunk.data() + 4, 13));
  for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // after IHDR
  return png;
}

// The inked lines and the line bytes (4 bits a dot) of plane K of page 1.
std::string InkedShape(const std::string& json) {
  const size_t k = json.find("\"ink\": \"K\"");
  const size_t lines = json.find("\"lines\": ", k);
  const size_t lineBytes = json.find("\"line_bytes\": ");
  if (k == std::string::npos || lines == std::string::npos || lineBytes == std::string::npos) {
    return json;
  }
  const auto number = [&](size_t at) { return std::stoi(json.substr(json.find(' ', at) + 1)); };
  return std::to_string(number(lineBytes)) + " bytes x " + std::to_string(number(lines));
}

TEST_F(Tool, ResolutionOptionsScaleAndCropAsTheySay) {
  const RasterImage black = Solid(10, 6, PixelFormat::kGrey, {0});
  Spit(At("300ppi.png"), WithDensity(EncodePng(black), 300));
  Spit(At("plain.png"), EncodePng(black));
  Spit(At("wide.png"), EncodePng(Solid(5000, 10, PixelFormat::kGrey, {0})));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* shape;
  } cases[] = {
      {"one dot per pixel", {At("300ppi.png")}, "5 bytes x 6"},
      {"its own 300 ppi at 600 dpi", {At("300ppi.png"), "--natural-size"}, "10 bytes x 12"},
      {"150 ppi given", {At("plain.png"), "--image-dpi", "150"}, "20 bytes x 24"},
      {"at 300 dpi its own density is one dot per pixel",
       {At("300ppi.png"), "--natural-size", "--band-resolution", "300"},
       "5 bytes x 6"},
      {"cropped to 4 x 6 in paper",
       {At("wide.png"), "--paper", "4x6", "--crop"},
       "1050 bytes x 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"print", "-o", At("job.prn"), "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome print = Inkband(args);
    ASSERT_EQ(print.status, 0) << print.err;
    std::vector<std::string> inspectArgs = {"inspect", At("job.prn"), "--json"};
    if (c.args.back() == "300") inspectArgs.insert(inspectArgs.end(), {"--band-resolution", "300"});
    const Outcome inspect = Inkband(inspectArgs);
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_EQ(InkedShape(inspect.out), c.shape);
  }
  const Outcome none = Inkband({"print", At("plain.png"), "--natural-size", "-o", At("job.prn")});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "inkband: " + At("plain.png").string() +
                          ": the image records no pixel density for --natural-size (give one "
                          "with --image-dpi N)\n");
}

TEST_F(Tool, ExifOrientationTurnsThePage) {
  // 16 x 8 black, stored sideways: orientation 6 shows it 8 wide, 16 tall.
  const std::vector<uint8_t> black(16 * 8, 0);
  Spit(At("turned.jpg"), test_images::WriteJpeg(16, 8, JCS_GRAYSCALE, 1, black, false, {},
                                                {test_images::ExifSegment(6)}));
  Spit(At("mirrored.jpg"), test_images::WriteJpeg(16, 8, JCS_GRAYSCALE, 1, black, false, {},
                                                  {test_images::ExifSegment(2)}));
  for (const auto& [file, shape] :
       {std::pair{"turned.jpg", "4 bytes x 16"}, std::pair{"mirrored.jpg", "8 bytes x 8"}}) {
    ASSERT_EQ(Inkband({"print", At(file), "-o", At("job.prn"), "-q"}).status, 0) << file;
    EXPECT_EQ(InkedShape(Inkband({"inspect", At("job.prn"), "--json"}).out), shape) << file;
  }
}

TEST_F(Tool, ColourProfilesChangeTheInkAsTheySay) {
  // Red in a space whose red is sRGB's blue prints exactly as sRGB blue.
  const std::vector<uint8_t> profile = test_images::SwappedPrimariesProfile();
  Spit(At("swapped.icc"), profile);
  const RasterImage red = Solid(20, 10, PixelFormat::kRgb, {255, 0, 0});
  const RasterImage blue = Solid(20, 10, PixelFormat::kRgb, {0, 0, 255});
  const std::vector<std::vector<uint8_t>> rows(
      10, std::vector<uint8_t>(red.pixels.begin(), red.pixels.begin() + 60));
  Spit(At("tagged.png"),
       test_images::WritePng(20, 10, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}, false, {profile, 0}));
  // Untagged (EncodePng would write an sRGB chunk, which comes before
  // --input-profile).
  Spit(At("red.png"), test_images::WritePng(20, 10, PNG_COLOR_TYPE_RGB, 8, rows));
  Spit(At("blue.png"), EncodePng(blue));
  auto print = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"print", "-q", "-o", At("job.prn")});
    const Outcome run = Inkband(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return std::make_pair(SlurpFile(At("job.prn")), run.err);
  };
  const auto [blueStream, blueErr] = print({At("blue.png")});
  const auto [redStream, redErr] = print({At("red.png")});
  ASSERT_NE(blueStream, redStream);
  EXPECT_EQ(print({At("tagged.png")}).first, blueStream) << "the embedded profile";
  EXPECT_EQ(print({At("red.png"), "--input-profile", At("swapped.icc")}).first, blueStream)
      << "the profile given for an untagged image";
  // A JPEG whose profile is junk prints as if it had none, with a warning.
  std::vector<uint8_t> junk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
  junk.insert(junk.end(), 300, 0x5a);
  const std::vector<uint8_t> grey(64, 100);
  Spit(At("plain.jpg"), test_images::WriteJpeg(8, 8, JCS_GRAYSCALE, 1, grey));
  Spit(At("junk.jpg"),
       test_images::WriteJpeg(8, 8, JCS_GRAYSCALE, 1, grey, false, {}, {{JPEG_APP0 + 2, junk}}));
  const auto [junkStream, junkErr] = print({At("junk.jpg")});
  EXPECT_EQ(junkStream, print({At("plain.jpg")}).first);
  EXPECT_EQ(junkErr.rfind("inkband: warning: " + At("junk.jpg").string() +
                              ": its colour profile cannot be read",
                          0),
            0u)
      << junkErr;
  EXPECT_NE(junkErr.find("; printed as sRGB\n"), std::string::npos) << junkErr;
  // A profile file that is none is refused before anything is printed.
  fs::remove(At("job.prn"));
  const Outcome bad =
      Inkband({"print", At("red.png"), "--input-profile", At("red.png"), "-o", At("job.prn")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(
      bad.err.rfind(
          "inkband: " + At("red.png").string() + ": not an ICC profile LittleCMS can read", 0),
      0u)
      << bad.err;
  EXPECT_FALSE(fs::exists(At("job.prn")));
}

TEST_F(Tool, SettingsRecordDecidesThePlanesAndInspectNeedsTheSame) {
  JobSettings record;
  record.SetField(kFieldMediaCode, 7);
  record.SetField(kFieldQualityCode, 15);  // four one-bit planes for model 410
  Spit(At("bbbb.rec"), std::vector<uint8_t>(record.record.begin(), record.record.end()));
  Spit(At("field.png"), EncodePng(ColourField(40, 30)));
  const Outcome print =
      Inkband({"print", At("field.png"), "-o", At("bbbb.prn"), "--settings", At("bbbb.rec")});
  ASSERT_EQ(print.status, 0) << print.err;
  EXPECT_NE(print.err.find("4 planes CMYK, 1 bit per pixel"), std::string::npos) << print.err;
  const Outcome same = Inkband({"inspect", At("bbbb.prn"), "--settings", At("bbbb.rec")});
  EXPECT_EQ(same.status, 0) << same.err;
  // The default job has six planes: the colour list (after the 19-byte page
  // header) does not match it.
  const Outcome other = Inkband({"inspect", At("bbbb.prn")});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.err, "inkband: " + At("bbbb.prn").string() +
                           ": fault at byte 19: colour list CMYK has 4 planes, the job options "
                           "give 6 (CMYKcm)\n");
}

TEST_F(Tool, InspectReportsADamagedStreamWithItsOffset) {
  Spit(At("field.png"), EncodePng(ColourField(40, 30)));
  ASSERT_EQ(Inkband({"print", At("field.png"), "-o", At("job.prn"), "-q"}).status, 0);
  std::string stream = SlurpFile(At("job.prn"));
  stream.resize(stream.size() - 3);
  Spit(At("cut.prn"), std::vector<uint8_t>(stream.begin(), stream.end()));
  const Outcome run = Inkband({"inspect", At("cut.prn")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(": fault at byte "), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("page 1 at byte 0"), std::string::npos) << run.out;  // summary still shown
  const Outcome missing = Inkband({"inspect", At("none.prn")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "inkband: " + At("none.prn").string() + ": cannot open (No such file or directory)\n");
}

TEST_F(Tool, DemoWritesAStreamAndAPreviewThatLooksLikeTheChart) {
  const Outcome demo = Inkband({"demo", "-o", At("demo")});
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_NE(demo.out.find("demo.prn"), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("demo-preview.png"), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("sound"), std::string::npos) << demo.out;
  const Outcome inspect = Inkband({"inspect", At("demo/demo.prn")});
  EXPECT_EQ(inspect.status, 0) << inspect.err;
  const RasterImage preview = ReadImageFile(At("demo/demo-preview.png"));
  const RasterImage chart = ShrinkBy(DrawTestChart(), 4);
  ASSERT_EQ(preview.width, chart.width);
  ASSERT_EQ(preview.height, chart.height);
  double total = 0;
  for (size_t i = 0; i < chart.pixels.size(); ++i) {
    total += std::abs(preview.pixels[i] - chart.pixels[i]);
  }
  EXPECT_LT(total / static_cast<double>(chart.pixels.size()), 1.5);
}

TEST_F(Tool, EverySubcommandHasHelp) {
  for (const char* command : {"print", "inspect", "demo"}) {
    const Outcome run = Inkband({command, "--help"});
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_NE(run.out.find(command), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace inkband::host::testing
