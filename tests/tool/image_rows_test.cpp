// Images read row by row from files and pipes: the rows equal those of the
// whole-image readers for every format and layout, a file cut short still
// gives its rows up to the cut, and printing from rows (in the pipeline and
// in the inkband program) writes the same bytes as printing whole images.
#include "image/image_rows.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/host_error.h"
#include "image/file_bytes.h"
#include "image/image_png.h"
#include "image/image_pnm.h"
#include "image/image_reader.h"
#include "image/image_sequence.h"
#include "support/pipeline_host.h"
#include "support/scratch_dir.h"
#include "test_image_writers.h"

namespace inkband::host::testing {
namespace {

using test_images::WriteJpeg;
using test_images::WritePackedPng;
using test_images::WritePng;

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Deterministic noise: it neither compresses nor repeats, so the encoded
// files span many of the readers' buffers.
Bytes Noise(size_t n, uint32_t seed) {
  Bytes out(n);
  for (uint8_t& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Plain Netpbm text of the samples, a few to a line.
std::string PlainSamples(const Bytes& samples, int maxval) {
  std::string out;
  for (size_t i = 0; i < samples.size(); ++i) {
    out += std::to_string(samples[i] * maxval / 255);
    out += i % 17 == 16 ? '\n' : ' ';
  }
  return out;
}

struct Sample {
  const char* name;
  Bytes file;
};

// One file of every format and layout the readers take. The big ones are
// several times the readers' buffer, with odd widths.
std::vector<Sample> Samples() {
  constexpr int W = 301, H = 97;
  const size_t n = size_t{W} * H;
  const png_color red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, grey{90, 90, 90};
  Bytes indices = Noise((size_t{W} + 1) / 2 * H, 7);  // 4-bit palette indices 0..3 only
  for (uint8_t& b : indices) b &= 0x33;
  const Bytes cmyk = Noise(n * 4, 8);
  const std::string dims = std::to_string(W) + " " + std::to_string(H);
  const std::string pam = "P7\nWIDTH " + std::to_string(W) + "\nHEIGHT " + std::to_string(H);
  return {
      {"PNG grey 8", WritePackedPng(W, H, PNG_COLOR_TYPE_GRAY, 8, Noise(n, 1))},
      {"PNG grey 1", WritePackedPng(W, H, PNG_COLOR_TYPE_GRAY, 1, Noise((W + 7) / 8 * H, 2))},
      {"PNG grey 16", WritePackedPng(W, H, PNG_COLOR_TYPE_GRAY, 16, Noise(n * 2, 3))},
      {"PNG RGB 8", WritePackedPng(W, H, PNG_COLOR_TYPE_RGB, 8, Noise(n * 3, 4))},
      {"PNG RGB 16", WritePackedPng(W, H, PNG_COLOR_TYPE_RGB, 16, Noise(n * 6, 5))},
      {"PNG RGBA", WritePackedPng(W, H, PNG_COLOR_TYPE_RGBA, 8, Noise(n * 4, 6))},
      {"PNG RGBA 16", WritePackedPng(W, H, PNG_COLOR_TYPE_RGBA, 16, Noise(n * 8, 16))},
      {"PNG grey+alpha", WritePackedPng(W, H, PNG_COLOR_TYPE_GRAY_ALPHA, 8, Noise(n * 2, 9))},
      {"PNG palette 4",
       WritePackedPng(W, H, PNG_COLOR_TYPE_PALETTE, 4, indices, false, {red, green, blue, grey})},
      {"PNG palette with transparency", WritePackedPng(W, H, PNG_COLOR_TYPE_PALETTE, 4, indices,
                                                       false, {red, green, blue, grey}, {0, 128})},
      {"PNG interlaced RGB", WritePackedPng(W, H, PNG_COLOR_TYPE_RGB, 8, Noise(n * 3, 10), true)},
      {"JPEG grey", WriteJpeg(W, H, JCS_GRAYSCALE, 1, Noise(n, 11))},
      {"JPEG RGB", WriteJpeg(W, H, JCS_RGB, 3, Noise(n * 3, 12))},
      {"JPEG progressive RGB", WriteJpeg(W, H, JCS_RGB, 3, Noise(n * 3, 13), true)},
      {"JPEG CMYK", WriteJpeg(W, H, JCS_CMYK, 4, cmyk)},
      {"PBM plain", Text("P1\n# comment\n" + dims + "\n" + PlainSamples(Noise(n, 14), 1))},
      {"PBM raw", Concat(Text("P4\n" + dims + "\n"), Noise((W + 7) / 8 * H, 15))},
      {"PGM plain maxval 1000", Text("P2 " + dims + " 1000\n" + PlainSamples(Noise(n, 17), 1000))},
      {"PPM plain", Text("P3 " + dims + " 255\n" + PlainSamples(Noise(n * 3, 18), 255))},
      {"PGM raw 16 bits", Concat(Text("P5 " + dims + " 65535\n"), Noise(n * 2, 19))},
      {"PPM raw", Concat(Text("P6\n" + dims + "\n255\n"), Noise(n * 3, 20))},
      {"PPM raw maxval 100",
       [&] {
         Bytes samples = Noise(n * 3, 21);
         for (uint8_t& b : samples) b = static_cast<uint8_t>(b % 101);
         return Concat(Text("P6 " + dims + " 100\n"), samples);
       }()},
      {"PAM RGB_ALPHA",
       Concat(Text(pam + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"), Noise(n * 4, 22))},
      {"PAM CMYK_ALPHA 16 bits",
       Concat(Text(pam + "\nDEPTH 5\nMAXVAL 65535\nTUPLTYPE CMYK_ALPHA\nENDHDR\n"),
              Noise(n * 10, 23))},
      {"PAM CMYK", Concat(Text(pam + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n"), cmyk)},
  };
}

void Spit(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Bytes Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Hands bytes to a reader through a pipe, whose size no reader can know in
// advance; the pipe's name is /dev/fd/N. A reader that stops early closes its
// end, and the writer then gives up.
class PipeFeed {
 public:
  explicit PipeFeed(const Bytes& bytes) {
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (::pipe(fds) != 0) ADD_FAILURE() << "no pipe";
    read_ = fds[0];
    writer_ = std::thread([bytes, fd = fds[1]] {
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::close(fd);
    });
  }
  ~PipeFeed() {
    ::close(read_);
    writer_.join();
  }
  std::string path() const { return "/dev/fd/" + std::to_string(read_); }

 private:
  int read_ = -1;
  std::thread writer_;
};

class Rows : public inkband::testing::ScratchDirTest {
 protected:
  Rows() : ScratchDirTest("rows") {}
};

// Empty when the streamed rows are those of the whole image, else the first
// difference.
std::string CompareRows(ImageRows& rows, const RasterImage& whole) {
  if (rows.width() != whole.width || rows.height() != whole.height ||
      rows.format() != whole.format) {
    return "shape " + std::to_string(rows.width()) + " x " + std::to_string(rows.height()) + " " +
           PixelFormatName(rows.format());
  }
  for (int y = 0; y < whole.height; ++y) {
    if (std::memcmp(rows.NextRow(), whole.Row(y), whole.RowBytes()) != 0) {
      return "row " + std::to_string(y);
    }
  }
  return {};
}

TEST_F(Rows, StreamedRowsEqualTheWholeImageFromFilesAndPipes) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    ASSERT_GT(s.file.size(), 0u);
    const RasterImage whole = DecodeImage(s.file.data(), s.file.size(), s.name);
    Spit(At("image"), s.file);
    try {
      EXPECT_EQ(CompareRows(*OpenImageFile(At("image")), whole), "") << "from a file";
      EXPECT_EQ(CompareRows(*OpenImageFile(At("image")), ReadImageFile(At("image"))), "");
      PipeFeed pipe(s.file);
      EXPECT_EQ(CompareRows(*OpenImageFile(pipe.path()), whole), "") << "from a pipe";
    } catch (const HostError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// In the fixture's own folder: a fixed name in the shared temporary folder
// is clobbered by another run of the suite at the same time.
TEST_F(Rows, InputBytesReadsOfEverySizeGiveTheFileInOrder) {
  const fs::path path = At("input-bytes");
  const Bytes file = Noise(300000, 99);
  Spit(path, file);
  // Chunk sizes cycled through: tiny, odd, around half the buffer and above it.
  const std::vector<std::vector<size_t>> patterns = {
      {1}, {7, 40000}, {32767, 32768, 3}, {70000, 1, 65536}, {300001}};
  for (const auto& pattern : patterns) {
    for (bool pipe : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "chunks from " << pattern[0] << (pipe ? ", pipe" : ""));
      PipeFeed feed(file);
      InputBytes in(pipe ? feed.path() : path.string());
      Bytes got;
      for (size_t i = 0; got.size() < file.size(); ++i) {
        const size_t want = pattern[i % pattern.size()];
        if (i % 3 == 2) {  // some of it through the buffer
          ASSERT_GT(in.Fill(want), 0u);
          const size_t take = std::min(want, in.Available());
          got.insert(got.end(), in.Here(), in.Here() + take);
          in.Skip(take);
        } else {
          Bytes chunk(want);
          chunk.resize(in.Read(chunk.data(), want));
          ASSERT_FALSE(chunk.empty());
          got.insert(got.end(), chunk.begin(), chunk.end());
        }
        if (!pipe) {
          ASSERT_TRUE(in.Remaining().has_value());
          EXPECT_EQ(*in.Remaining(), file.size() - got.size());
        } else {
          EXPECT_FALSE(in.Remaining().has_value());
        }
      }
      EXPECT_EQ(got, file);
      uint8_t extra;
      EXPECT_EQ(in.Read(&extra, 1), 0u);
      EXPECT_EQ(in.Peek(), -1);
      EXPECT_NO_THROW(in.CheckRead());
    }
  }
  fs::remove(path);
}

TEST_F(Rows, AFileCutShortGivesItsRowsUpToTheCutThenTheReadersMessage) {
  for (const Sample& s : Samples()) {
    const std::string name = s.name;
    // Interlaced and progressive images need their whole data for any row;
    // plain text cut mid-number may still parse. Raw and sequential ones not.
    if (name.find("interlaced") != std::string::npos ||
        name.find("progressive") != std::string::npos || name.find("plain") != std::string::npos) {
      continue;
    }
    SCOPED_TRACE(name);
    const RasterImage whole = DecodeImage(s.file.data(), s.file.size(), name);
    const Bytes cut(s.file.data(), s.file.data() + s.file.size() / 2);
    PipeFeed pipe(cut);
    std::string expected;
    try {
      DecodeImage(cut.data(), cut.size(), pipe.path());
      ADD_FAILURE() << "the cut file was read whole";
    } catch (const HostError& e) {
      expected = e.what();
    }
    std::unique_ptr<ImageRows> rows;
    ASSERT_NO_THROW(rows = OpenImageFile(pipe.path()));
    int good = 0;
    try {
      for (; good < whole.height; ++good) {
        const uint8_t* row = rows->NextRow();
        ASSERT_EQ(std::memcmp(row, whole.Row(good), whole.RowBytes()), 0) << "row " << good;
      }
      ADD_FAILURE() << "every row of the cut file was read";
    } catch (const HostError& e) {
      EXPECT_EQ(e.what(), expected);
    }
    // The decoder is not asked for more once it has failed.
    EXPECT_THROW(rows->NextRow(), HostError);
    // About half the rows are in the first half of the file. (libpng reads
    // image data in pieces of 8 KB, so a small file may give no row at all.)
    if (s.file.size() >= 65536) {
      EXPECT_GT(good, whole.height / 4);
      EXPECT_LT(good, whole.height * 3 / 4 + 2);
    }
  }
}

// The job cases printed both ways: every kind of plane layout and both
// call-sequence modes.
const JobCase kJobs[] = {
    {"plain paper, six planes", 410, 0, 0},
    {"seven planes, sixteen levels, mode 1", 410, 26, 0, false, 1},
    {"grey, one bit", 410, 7, 15, true},
    {"four planes at 300 band resolution", 410, 0, 0, false, 0, 300, true},
};

TEST_F(Rows, PrintingFromRowsWritesTheBytesOfPrintingWholeImages) {
  const std::vector<Sample> samples = Samples();
  for (const JobCase& c : kJobs) {
    SCOPED_TRACE(c.name);
    VectorSink streamed, whole;
    PrintJob fromRows(SettingsOf(c), streamed);
    PrintJob fromImages(SettingsOf(c), whole);
    for (const Sample& s : samples) {
      Spit(At("image"), s.file);
      std::vector<int> progress;
      fromRows.PrintPage(*OpenImageFile(At("image")), [&](int done) { progress.push_back(done); });
      const RasterImage image = ReadImageFile(At("image"));
      fromImages.PrintPage(image);
      ASSERT_EQ(progress.size(), static_cast<size_t>(image.height)) << s.name;
      EXPECT_EQ(progress.front(), 1);
      EXPECT_EQ(progress.back(), image.height);
    }
    fromRows.Finish();
    fromImages.Finish();
    EXPECT_GT(whole.bytes.size(), 1000u);
    EXPECT_EQ(streamed.bytes, whole.bytes);
  }
}

// Resampling as plainly as it can be said: every output pixel averages the
// source rectangle it covers (rounded), at least one source pixel.
RasterImage AreaAverage(const RasterImage& in, int width) {
  const int height =
      std::max(1, static_cast<int>((int64_t{in.height} * width + in.width / 2) / in.width));
  RasterImage out(width, height, in.format);
  const int ch = Channels(in.format);
  auto range = [](int i, int n, int m) {
    int first = static_cast<int>(int64_t{i} * m / n);
    int last = std::min(m, std::max(first + 1, static_cast<int>(int64_t{i + 1} * m / n)));
    return std::pair<int, int>{std::min(first, m - 1), last};
  };
  for (int y = 0; y < height; ++y) {
    const auto [y0, y1] = range(y, height, in.height);
    for (int x = 0; x < width; ++x) {
      const auto [x0, x1] = range(x, width, in.width);
      for (int c = 0; c < ch; ++c) {
        unsigned sum = 0;
        for (int sy = y0; sy < y1; ++sy) {
          for (int sx = x0; sx < x1; ++sx) sum += in.Row(sy)[sx * ch + c];
        }
        const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
        out.Row(y)[x * ch + c] = static_cast<uint8_t>((sum + n / 2) / n);
      }
    }
  }
  return out;
}

// 124 RGB pixels make 372-byte rows, which do not divide the reader's first
// 1 MiB of pixel memory; more than 1 MiB of them used to be copied past it.
TEST(ReadAllRowsTest, RowsThatDoNotDivideTheFirstAllocationAllArrive) {
  RasterImage source;
  source.width = 124;
  source.height = 3000;
  source.format = PixelFormat::kRgb;
  source.pixels = Noise(source.RowBytes() * static_cast<size_t>(source.height), 17);
  ASSERT_NE((size_t{1} << 20) % source.RowBytes(), 0u);
  RasterRows rows(source, "noise");
  const RasterImage read = ReadAllRows(rows);
  EXPECT_EQ(read.width, source.width);
  EXPECT_EQ(read.height, source.height);
  EXPECT_TRUE(read.pixels == source.pixels);
}

TEST_F(Rows, ScaledRowsAverageTheSourceRowsTheyCoverAsTheyAreRead) {
  struct Case {
    int w, h, width;
    PixelFormat format;
  } cases[] = {
      {301, 97, 100, PixelFormat::kRgb},   // shrink by about 3
      {301, 97, 300, PixelFormat::kGrey},  // by one column: rows of one and two
      {97, 301, 13, PixelFormat::kCmyk},   // tall and narrow
      {10, 7, 23, PixelFormat::kRgb},      // enlarged: rows repeat
      {50, 1, 7, PixelFormat::kGrey},      // a single row
      {64, 40, 64, PixelFormat::kCmyk},    // the same size: the rows pass through
      {640, 600, 2, PixelFormat::kGrey},   // boxes of 320 x 300: too large for a reciprocal
      {270, 250, 1, PixelFormat::kRgb},    // one box of 67500 pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " to " << c.width);
    RasterImage image(c.w, c.h, c.format);
    image.pixels = Noise(image.pixels.size(), static_cast<uint32_t>(c.w * c.h));
    const RasterImage want = AreaAverage(image, c.width);
    Spit(At("image.pnm"), EncodePnm(image));
    const std::unique_ptr<ImageRows> file = OpenImageFile(At("image.pnm"));
    ScaledRows scaled(*file, c.width);
    EXPECT_EQ(file->rowsRead(), 0);  // nothing is read before it is needed
    EXPECT_EQ(CompareRows(scaled, want), "");
    EXPECT_EQ(file->rowsRead(), c.h);
    EXPECT_EQ(ScaleToWidth(image, c.width).pixels, want.pixels);
  }
}

// The box filter on its own, for every channel count: boxes of one pixel up
// to areas beyond the reciprocals' reach, on rows of noise and of full
// samples (the largest sums), against the mean written plainly.
// Output column x of `to` columns from `from` source columns: the source
// columns whose left edges fall in it, as a fit's scaling gives them.
std::vector<std::pair<int, int>> ScaledColumns(int from, int to) {
  std::vector<std::pair<int, int>> columns;
  for (int x = 0; x < to; ++x) {
    const int first = x * from / to;
    columns.push_back({first, std::max(first + 1, (x + 1) * from / to)});
  }
  return columns;
}

TEST(BoxFilterTest, MeansAreTheRoundedQuotientsForEveryChannelCountAndArea) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> columns;
    int rows;
  } cases[] = {
      // Long rows: the vector sums where the CPU has them, and the samples
      // after the last whole step.
      {"fitted, boxes of one and two", ScaledColumns(106, 99), 2},
      {"halved", ScaledColumns(200, 100), 1},
      {"enlarged", ScaledColumns(60, 101), 3},
      {"one pixel each", {{0, 1}, {1, 2}, {2, 3}}, 1},
      {"columns repeated", {{0, 1}, {0, 1}, {1, 2}}, 3},
      {"widths one and two", {{0, 1}, {1, 3}, {3, 4}, {4, 6}}, 2},
      {"area 65535", {{0, 255}, {255, 256}}, 257},
      {"area 65536", {{0, 256}, {256, 257}}, 256},
      {"area 90000", {{0, 300}}, 300},
  };
  for (const auto& c : cases) {
    for (size_t channels : {size_t{1}, size_t{2}, size_t{3}, size_t{4}}) {
      for (bool full : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << c.name << ", " << channels << " channels" << (full ? ", full" : ", noise"));
        int sourceWidth = 0;
        for (const auto& [first, last] : c.columns) sourceWidth = std::max(sourceWidth, last);
        const size_t rowBytes = static_cast<size_t>(sourceWidth) * channels;
        std::vector<Bytes> rows;
        for (int y = 0; y < c.rows; ++y) {
          rows.push_back(full ? Bytes(rowBytes, 255) : Noise(rowBytes, static_cast<uint32_t>(y)));
        }
        BoxFilter box(c.columns, channels);
        Bytes got(c.columns.size() * channels);
        // Twice: the second row starts from nothing.
        for (int pass = 0; pass < 2; ++pass) {
          for (const Bytes& row : rows) box.Add(row.data());
          box.Finish(got.data());
          for (size_t x = 0; x < c.columns.size(); ++x) {
            const auto [first, last] = c.columns[x];
            for (size_t k = 0; k < channels; ++k) {
              uint64_t sum = 0;
              for (const Bytes& row : rows) {
                for (int sx = first; sx < last; ++sx) {
                  sum += row[static_cast<size_t>(sx) * channels + k];
                }
              }
              const uint64_t n =
                  static_cast<uint64_t>(c.rows) * static_cast<uint64_t>(last - first);
              ASSERT_EQ(got[x * channels + k], (sum + n / 2) / n)
                  << "column " << x << " sample " << k;
            }
          }
        }
      }
    }
  }
}

TEST(ScaledRowsTest, AGivenHeightScalesTheTwoSidesApart) {
  // 2 x 2 grey to 4 x 1: columns repeat, the two rows average.
  RasterImage image(2, 2, PixelFormat::kGrey);
  image.pixels = {10, 20, 30, 60};
  RasterRows source(image);
  ScaledRows scaled(source, 4, 1);
  EXPECT_EQ(scaled.height(), 1);
  EXPECT_EQ(ReadAllRows(scaled).pixels, (Bytes{20, 20, 40, 40}));
}

// Runs the program through the shell; the status and standard error.
int RunShell(const std::string& command, std::string& err, const fs::path& errFile) {
  const int raw = std::system((command + " 2>'" + errFile.string() + "'").c_str());
  const Bytes text = Slurp(errFile);
  err.assign(text.begin(), text.end());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST_F(Rows, InkbandPrintStreamsTheSameBytesAsWholeImagesFromFilesAndStandardInput) {
  const std::string tool = std::string("'") + INKBAND_TOOL + "'";
  const std::vector<Sample> all = Samples();
  const std::vector<Sample> pages = {all[3], all[5], all[8], all[12], all[20], all[22]};
  for (const JobCase& c : kJobs) {
    SCOPED_TRACE(c.name);
    const JobSettings settings = SettingsOf(c);
    Spit(At("job.rec"), Bytes(settings.record.begin(), settings.record.end()));
    std::vector<RasterImage> images;
    std::string command = tool + " print";
    for (size_t i = 0; i < pages.size(); ++i) {
      const fs::path path = At("page" + std::to_string(i));
      Spit(path, pages[i].file);
      images.push_back(ReadImageFile(path));
      command += " '" + path.string() + "'";
    }
    const std::string job =
        " --settings '" + At("job.rec").string() + "' --model " + std::to_string(c.model) + " -q";
    const Bytes expected = PrintImages(settings, images).stream;
    std::string err;
    ASSERT_EQ(RunShell(command + " -o '" + At("out.prn").string() + "'" + job, err, At("err")), 0)
        << err;
    EXPECT_EQ(Slurp(At("out.prn")), expected) << "from files";
    // One page through a pipe on standard input.
    const std::string piped = "cat '" + At("page1").string() + "' | " + tool + " print - -o '" +
                              At("piped.prn").string() + "'" + job;
    ASSERT_EQ(RunShell(piped, err, At("err")), 0) << err;
    EXPECT_EQ(Slurp(At("piped.prn")), PrintImages(settings, {images[1]}).stream) << "from a pipe";
    // A page wider than the printable width of 4 x 6 in paper (2100 dots at
    // 600 dpi, 1050 at 300), scaled down on the way.
    const RasterImage wide = ColourField(2500, 53);
    Spit(At("wide.png"), EncodePng(wide));
    const std::string fit = tool + " print '" + At("wide.png").string() +
                            "' --paper 4x6 --fit -o '" + At("fit.prn").string() + "'" + job;
    ASSERT_EQ(RunShell(fit, err, At("err")), 0) << err;
    const int printable = DescribeJob(settings).dpi == 600 ? 2100 : 1050;
    EXPECT_EQ(Slurp(At("fit.prn")), PrintImages(settings, {AreaAverage(wide, printable)}).stream)
        << "scaled";
  }
}

// Several Netpbm images one after another, as Ghostscript writes a document
// to a pipe: every kind of them, with and without whitespace between.
Bytes PnmStream(std::vector<RasterImage>& images) {
  Bytes stream;
  for (const Sample& s : Samples()) {
    if (s.name[0] != 'P' || s.name[1] == 'N') continue;  // PBM, PGM, PPM, PAM
    images.push_back(DecodeImage(s.file.data(), s.file.size(), s.name));
    stream.insert(stream.end(), s.file.begin(), s.file.end());
    if (images.size() % 2 == 0) stream.push_back('\n');
  }
  return stream;
}

TEST_F(Rows, APnmStreamOfSeveralImagesGivesEachInTurn) {
  std::vector<RasterImage> images;
  Spit(At("pages.pnm"), PnmStream(images));
  ASSERT_GE(images.size(), 6u);
  ImageSequence sequence(At("pages.pnm"));
  for (size_t i = 0; i < images.size(); ++i) {
    ImageRows* rows = sequence.Next();
    ASSERT_NE(rows, nullptr) << "image " << i;
    if (i == 2) {
      rows->NextRow();  // a page read in part: the rest is passed over
      continue;
    }
    EXPECT_EQ(CompareRows(*rows, images[i]), "") << "image " << i;
  }
  EXPECT_EQ(sequence.Next(), nullptr);
  EXPECT_EQ(sequence.count(), static_cast<int>(images.size()));
  // A PNG holds one image; what follows a PNM image must be another.
  Spit(At("one.png"), EncodePng(ColourField(20, 10)));
  ImageSequence png(At("one.png"));
  ASSERT_NE(png.Next(), nullptr);
  EXPECT_EQ(png.Next(), nullptr);
  Bytes spoilt = Samples().back().file;
  for (const char* tail : {"P6 2 2 255\n", "GIF89a"}) {
    Bytes bytes = spoilt;
    bytes.insert(bytes.end(), tail, tail + std::strlen(tail));
    Spit(At("spoilt.pnm"), bytes);
    ImageSequence bad(At("spoilt.pnm"));
    ASSERT_NE(bad.Next(), nullptr);
    EXPECT_THROW(bad.Next(), HostError) << tail;
  }
}

TEST_F(Rows, InkbandPrintTakesAPnmStreamPageByPageOnEveryThreadCount) {
  const std::string tool = std::string("'") + INKBAND_TOOL + "'";
  std::vector<RasterImage> images;
  Spit(At("pages.pnm"), PnmStream(images));
  for (const JobCase& c : {kJobs[0], kJobs[2]}) {
    SCOPED_TRACE(c.name);
    const JobSettings settings = SettingsOf(c);
    Spit(At("job.rec"), Bytes(settings.record.begin(), settings.record.end()));
    const Bytes expected = PrintImages(settings, images).stream;
    // Six inked planes, then one: more threads than that are named in a note.
    const int inked = c.grey ? 1 : 6;
    for (const char* threads : {"1", "2", "3", "", "16"}) {
      const std::string command = "cat '" + At("pages.pnm").string() + "' | " + tool +
                                  " print - -o '" + At("piped.prn").string() + "' --settings '" +
                                  At("job.rec").string() + "' --model " + std::to_string(c.model) +
                                  " -q" + (*threads ? std::string(" --threads ") + threads : "");
      std::string err;
      ASSERT_EQ(RunShell(command, err, At("err")), 0) << err;
      EXPECT_EQ(Slurp(At("piped.prn")), expected) << "threads '" << threads << "'";
      const bool tooMany = *threads != '\0' && std::atoi(threads) > inked;
      EXPECT_EQ(
          err.find("so it runs on " + std::to_string(inked) + " threads") != std::string::npos,
          tooMany)
          << "threads '" << threads << "': " << err;
    }
  }
}

}  // namespace
}  // namespace inkband::host::testing
