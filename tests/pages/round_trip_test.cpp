// Random pages for every plane kind, both call-sequence modes and both band
// heights: the stream is read back, every line decoded, and the pixels must
// be exactly the inked pixels sent, at their line numbers.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "encode/dot_unpack.h"
#include "encode/packbits_decode.h"
#include "inspect/stream_reader.h"
#include "support/random_page.h"
#include "support/test_host.h"

namespace inkband::testing {
namespace {

using LineKey = std::pair<int64_t, size_t>;  // line number, plane

// Decodes one stored line back to pixel bytes.
Bytes DecodeLine(const Bytes& stream, const host::EncodedLine& line, int16_t kind) {
  Bytes coded(40000);
  const DecodeResult unpacked =
      PackBitsDecode(stream.data() + line.offset, line.length, coded.data(), coded.size());
  EXPECT_EQ(unpacked.status, DecodeStatus::kOk) << DecodeStatusText(unpacked.status);
  coded.resize(unpacked.produced);
  if (kind == 0) return StripTrailingZeros(coded);
  Bytes pixels(UnpackedLength(coded.size()));
  const DecodeResult dots =
      kind == 1 ? UnpackFiveLevel(coded.data(), coded.size(), pixels.data(), pixels.size())
                : UnpackSixLevel(coded.data(), coded.size(), pixels.data(), pixels.size());
  EXPECT_EQ(dots.status, DecodeStatus::kOk) << DecodeStatusText(dots.status);
  pixels.resize(dots.produced);
  return StripTrailingZeros(pixels);
}

struct Variant {
  const char* name;
  JobSettings settings;
};

JobSettings With(JobSettings s, int16_t sequenceMode, int16_t bandResolution) {
  s.sequenceMode = sequenceMode;
  s.bandResolution = bandResolution;
  return s;
}

TEST(RoundTrip, RandomPagesComeBackPixelForPixel) {
  const JobSettings bases[] = {OnePlane(), FourMonoPlanes(), SevenPlanes(), FiveLevelPlanes(),
                               SixPlanes()};
  const uint32_t seed = 20261222;
  std::mt19937 rng(seed);
  for (const JobSettings& base : bases) {
    const std::vector<PlaneShape> shapes = ShapesOf(base);
    ASSERT_FALSE(shapes.empty());
    // Mode 0 with 16- and 8-line bands; mode 1 (always 8-line bands).
    for (const JobSettings& settings : {With(base, 0, 600), With(base, 0, 300), With(base, 1, 0)}) {
      SCOPED_TRACE(::testing::Message()
                   << "seed " << seed << ", media " << settings.mediaCode << ", quality "
                   << settings.qualityCode << ", mode " << settings.sequenceMode << ", resolution "
                   << settings.bandResolution);
      TestJob job(settings);
      ASSERT_TRUE(job.Ready());
      const int height = settings.sequenceMode == 1 || settings.bandResolution == 300 ? 8 : 16;
      std::vector<std::map<LineKey, Bytes>> sent;
      for (int pageNo = 0; pageNo < 3; ++pageNo) {
        const std::vector<PageLine> page = RandomPage(rng, shapes, 60, pageNo == 1);
        ASSERT_EQ(job.StartPage(), OUTPUT_OK);
        std::map<LineKey, Bytes> expected;
        for (const PageLine& pl : page) {
          ASSERT_EQ(job.Send(pl.line), OUTPUT_OK);
          for (size_t p = 0; p < shapes.size(); ++p) {
            if (!pl.expected[p].empty()) expected[{pl.line.number, p}] = pl.expected[p];
          }
        }
        ASSERT_EQ(job.EndPage(), OUTPUT_OK);
        sent.push_back(expected);
      }
      if (settings.sequenceMode == 1) {
        ASSERT_EQ(job.EndJob(), OUTPUT_OK);
      }

      const Bytes& stream = job.Stream();
      const host::StreamContents got = host::ReadCommandStream(stream.data(), stream.size());
      ASSERT_FALSE(got.fault) << got.fault->problem << " at " << got.fault->offset;
      ASSERT_EQ(got.pages.size(), 3u);
      for (size_t pageNo = 0; pageNo < 3; ++pageNo) {
        const host::StreamPage& page = got.pages[pageNo];
        EXPECT_EQ(page.bandHeight, height);
        EXPECT_EQ(page.colours.size(), shapes.size());
        std::map<LineKey, Bytes> printed;
        for (const host::StreamBand& band : page.bands) {
          ASSERT_EQ(band.planes.size(), shapes.size());
          for (size_t p = 0; p < shapes.size(); ++p) {
            const auto& lines = band.planes[p].lines;
            for (size_t k = 0; k < lines.size(); ++k) {
              if (lines[k].length == 0) continue;
              const LineKey key{band.number * height + static_cast<int64_t>(k), p};
              EXPECT_EQ(printed.count(key), 0u);
              printed[key] = DecodeLine(stream, lines[k], shapes[p].kind);
            }
          }
        }
        EXPECT_EQ(printed, sent[pageNo]) << "page " << pageNo;
      }
    }
  }
}

}  // namespace
}  // namespace inkband::testing
