// Hostile images through the inkband program: each a small file that claims
// far more than it holds. The program must refuse it with a message saying
// why, exit 1, leave no output behind, and stay within a bound on its peak
// memory, read from the kernel's account of the child process.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/image_reader.h"
#include "support/scratch_dir.h"
#include "test_image_writers.h"

namespace inkband::host {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// What the program may take beyond its peak on a one-pixel image: far below
// what any of these files would cost if believed (2 GB, 118 MB, 72 MB,
// without end). Measured against that baseline so that it holds in a
// sanitizer build too.
constexpr long kExtraPeakBoundKb = 24 * 1024;

struct Measured {
  int status = -1;
  long peakKb = 0;  // the largest resident set of the command's processes
  std::string err;
};

using test_images::BigEndian32;
using test_images::Chunk;
using test_images::PngHeader;

// A grey 8 x 8 PNG with the given text chunks before its image data, whose
// zlib stream holds `extra` more zero bytes than its 8 black rows.
Bytes TextAndDataPng(const std::vector<std::pair<const char*, Bytes>>& chunks, uint64_t extra) {
  Bytes png = PngHeader(8, 8, 0, 0);
  for (const auto& [type, data] : chunks) Chunk(png, type, data);
  Chunk(png, "IDAT", test_images::ZlibZeros(8 * 9 + extra));
  Chunk(png, "IEND", {});
  return png;
}

// An interlaced RGB PNG whose image data is complete and all black: every
// pass of every row is there, deflated from zeros a megabyte at a time.
Bytes BlackInterlacedPng(uint32_t width, uint32_t height) {
  static constexpr uint32_t kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  static constexpr uint32_t kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  uint64_t raw = 0;
  for (int p = 0; p < 7; ++p) {
    const uint64_t columns = (width - kStart[p][0] + kStep[p][0] - 1) / kStep[p][0];
    const uint64_t rows = (height - kStart[p][1] + kStep[p][1] - 1) / kStep[p][1];
    if (columns > 0) raw += rows * (1 + 3 * columns);
  }
  z_stream z{};
  deflateInit(&z, 9);
  const Bytes zeros(1 << 20, 0);
  Bytes out(1 << 20), deflated;
  while (raw > 0 || z.avail_in > 0) {
    if (z.avail_in == 0) {
      const size_t n = raw < zeros.size() ? static_cast<size_t>(raw) : zeros.size();
      z.next_in = const_cast<Bytef*>(zeros.data());
      z.avail_in = static_cast<uInt>(n);
      raw -= n;
    }
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_NO_FLUSH);
    deflated.insert(deflated.end(), out.data(), z.next_out);
  }
  int status;
  do {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    status = deflate(&z, Z_FINISH);
    deflated.insert(deflated.end(), out.data(), z.next_out);
  } while (status == Z_OK);
  deflateEnd(&z);
  Bytes png = PngHeader(width, height, 2, 1);
  Chunk(png, "IDAT", deflated);
  Chunk(png, "IEND", {});
  return png;
}

// A real progressive JPEG of 16 x 16 grey or RGB pixels whose frame header
// then claims width x height: libjpeg would take and clear the coefficient
// memory of the claimed size as soon as decoding starts.
Bytes ProgressiveJpegClaiming(int width, int height, bool rgb) {
  Bytes jpeg = rgb ? test_images::WriteJpeg(16, 16, JCS_RGB, 3, Bytes(768, 100), true)
                   : test_images::WriteJpeg(16, 16, JCS_GRAYSCALE, 1, Bytes(256, 100), true);
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc2) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no progressive frame header";
  return jpeg;
}

class Limits : public inkband::testing::ScratchDirTest {
 protected:
  Limits() : ScratchDirTest("limits") {}

  void Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream(At(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Runs a shell command line in which $INKBAND is the program.
  Measured Shell(const std::string& line) const {
    const inkband::testing::ShellRun run =
        inkband::testing::RunShell(dir_, "INKBAND='" + std::string(INKBAND_TOOL) + "'; cd '" +
                                             dir_.string() + "' && { " + line + "; }");
    return {run.status, run.peakKb, run.err};
  }
};

TEST_F(Limits, FilesClaimingMoreThanTheyHoldAreRefusedCheaply) {
  // 43 bytes: a 1 x 1 PNG whose tEXt chunk declares 2^31 - 1 bytes.
  Bytes bigText = PngHeader(1, 1, 0, 0);
  BigEndian32(bigText, 0x7fffffff);
  bigText.insert(bigText.end(), {'t', 'E', 'X', 't', 'a', 'b'});
  ASSERT_EQ(bigText.size(), 43u);
  Write("text.png", bigText);
  // 62 bytes: 20000 x 6000 RGB interlaced, 344 MB decoded whole.
  Bytes interlaced = PngHeader(20000, 6000, 2, 1);
  Chunk(interlaced, "IDAT", {0x78, 0x9c, 0x63, 0, 0, 0, 1, 0, 1});
  Write("interlaced.png", interlaced);
  // About 110 KB: a complete black interlaced PNG of 4900 x 8000 RGB (118 MB
  // decoded), wider than A4's printable width.
  Write("wide.png", BlackInterlacedPng(4900, 8000));
  // About 600 bytes: a progressive JPEG claiming 6000 x 6000 grey (72 MB of
  // coefficients), wider than A4's printable width.
  Write("wide.jpg", ProgressiveJpegClaiming(6000, 6000, false));
  // Under 2 KB: a progressive JPEG claiming 11000 x 11000 RGB (YCbCr 4:2:0),
  // 347 MB of coefficients.
  Write("huge.jpg", ProgressiveJpegClaiming(11000, 11000, true));
  Write("pixel.pgm", {'P', '5', ' ', '1', ' ', '1', ' ', '2', '5', '5', '\n', 0});
  // About 500 KB: 64 zTXt chunks and 64 compressed iTXt chunks, each under
  // the chunk limit and each inflating to 8 MB.
  Bytes inflated;
  {
    uLongf size = compressBound(kMaxPngChunkBytes - 64);
    inflated.resize(size);
    const Bytes zeros(kMaxPngChunkBytes - 64, 'z');
    compress2(inflated.data(), &size, zeros.data(), zeros.size(), 9);
    inflated.resize(size);
  }
  Bytes ztxt = {'k', 0, 0};  // keyword, its end, the compression method
  ztxt.insert(ztxt.end(), inflated.begin(), inflated.end());
  Bytes itxt = {'k', 0, 1, 0, 0, 0};  // compressed, no language, no translated keyword
  itxt.insert(itxt.end(), inflated.begin(), inflated.end());
  Write("ztxt.png", TextAndDataPng(std::vector(64, std::pair{"zTXt", ztxt}), 0));
  Write("itxt.png", TextAndDataPng(std::vector(64, std::pair{"iTXt", itxt}), 0));
  // 1.6 MB: an 8 x 8 PNG whose image data goes on for 256 MB of zeros after
  // its last row.
  Write("after.png", TextAndDataPng({}, uint64_t{256} << 20));
  const Measured baseline = Shell("$INKBAND print pixel.pgm -o out.prn");
  ASSERT_EQ(baseline.status, 0) << baseline.err;
  ASSERT_GT(baseline.peakKb, 0);
  fs::remove(At("out.prn"));
  const std::vector<std::string> inputs = {"after.png", "huge.jpg",  "interlaced.png",
                                           "itxt.png",  "pixel.pgm", "text.png",
                                           "wide.jpg",  "wide.png",  "ztxt.png"};
  // Refused with the message, or (status 0) printed with it as a warning.
  struct Case {
    const char* name;
    std::string command;
    std::string message;
    int status = 1;
  } cases[] = {
      {"text chunk of 2 GB", "$INKBAND print text.png -o out.prn",
       "text.png: PNG chunk tEXt declares 2147483647 bytes, more than the 8 MB a chunk may take"},
      {"compressed text of 512 MB", "$INKBAND print ztxt.png -o out.prn -q", "", 0},
      {"international text of 512 MB", "$INKBAND print itxt.png -o out.prn -q", "", 0},
      {"image data beyond the last row", "$INKBAND print after.png -o out.prn -q",
       "warning: after.png: image data after the last row is ignored (more than 64 KB follow "
       "it)",
       0},
      {"the same through standard input", "$INKBAND print - -o out.prn <text.png",
       "-: PNG chunk tEXt declares 2147483647 bytes"},
      {"interlaced beyond the whole-image limit",
       "cat interlaced.png | $INKBAND print - -o out.prn",
       "-: interlaced PNG of 20000 x 6000 pixels needs 344 MB to decode, more than the 256 MB "
       "limit for an image decoded whole"},
      {"interlaced, wider than the paper", "cat wide.png | $INKBAND print - -o out.prn",
       "-: image is 4900 x 8000 pixels (8.17 x 13.3 in at 600 dpi), larger than the printable "
       "area of A4"},
      {"progressive, wider than the paper", "$INKBAND print wide.jpg -o out.prn",
       "wide.jpg: image is 6000 x 6000 pixels (10 x 10 in at 600 dpi), larger than the "
       "printable area of A4 (210 x 297 mm): 4661 x 6716 dots (7.77 x 11.2 in)"},
      {"progressive beyond the whole-image limit", "$INKBAND print huge.jpg -o out.prn --fit",
       "huge.jpg: progressive JPEG of 11000 x 11000 pixels needs 347 MB to decode, more than the "
       "256 MB limit"},
      {"PAM header line without end",
       "{ printf 'P7\\n'; cat /dev/zero; } | $INKBAND print - -o out.prn",
       "-: PAM header line longer than 4096 bytes"},
      {"PNM comment without end",
       "{ printf 'P5\\n#'; cat /dev/zero; } | $INKBAND print - -o out.prn",
       "-: header comment longer than 4096 bytes"},
      {"PAM header of endless blank lines",
       "{ printf 'P7\\n'; yes ''; } | $INKBAND print - -o out.prn",
       "-: header longer than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Measured run = Shell(c.command);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.message.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.err.rfind("inkband: " + c.message, 0), 0u) << run.err;
    }
    EXPECT_GT(run.peakKb, 0);
    EXPECT_LT(run.peakKb, baseline.peakKb + kExtraPeakBoundKb) << "baseline " << baseline.peakKb;
    std::vector<std::string> left = inputs;
    if (c.status == 0) {
      left.push_back("out.prn");
      std::sort(left.begin(), left.end());
    }
    EXPECT_EQ(Leftovers(), left);
    fs::remove(At("out.prn"));
  }
}

}  // namespace
}  // namespace inkband::host
