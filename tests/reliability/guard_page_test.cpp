// Every buffer the host hands over placed flush against an inaccessible page,
// at its end and at its start: the settings record, each plane's pixel data
// (exactly the bytes its width needs) and the line record (cut off after the
// job's last plane). A read of one byte too many, or one byte before, ends
// the test with a fault. Widths 0, 1, odd ones and page multiples go through
// every path of line intake: blank and unusable planes, unpacked planes of 1
// and 4 bits, five- and six-level packing, margins of every sign, ink at the
// very first and the very last pixel.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "inkband/output.h"
#include "inspect/stream_reader.h"
#include "support/instrumented_blocks.h"
#include "support/scripted_job.h"
#include "support/test_host.h"

namespace inkband::reliability {
namespace {

enum class Guard { kAfter, kBefore };

// size bytes that end right where an inaccessible page begins (kAfter), or
// that begin right where one ends (kBefore).
class GuardedBytes {
 public:
  GuardedBytes(size_t size, Guard guard) : size_(size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = (size + page - 1) / page;
    length_ = (pages + 1) * page;
    void* base = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<uint8_t*>(base);
    // Zero bytes sit at the start of the inaccessible page either way: any
    // read of them faults.
    if (guard == Guard::kAfter || size == 0) {
      mprotect(base_ + pages * page, page, PROT_NONE);
      data_ = base_ + pages * page - size;
    } else {
      mprotect(base_, page, PROT_NONE);
      data_ = base_ + page;
    }
  }
  ~GuardedBytes() { munmap(base_, length_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  uint8_t* data() { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t length_ = 0;
  size_t size_;
};

struct GuardJob {
  const char* name;
  int32_t modelCode;
  int16_t media, grey, quality, fourPlanes;
  int planes;
  int bitsPerPixel;
  int levels[OUTPUT_MAX_PLANES];
};

constexpr GuardJob kJobs[] = {
    {"one 1-bit plane", 410, 7, 1, 15, 0, 1, 1, {2}},
    {"six-level and 16-level planes", 412, 29, 0, 0, 0, 6, 4, {6, 6, 6, 6, 16, 16}},
    {"five-level planes", 410, 29, 0, 15, 0, 6, 4, {5, 5, 5, 5, 5, 5}},
    {"9-level plane among six-level ones", 410, 0, 0, 0, 0, 6, 4, {6, 6, 6, 9, 6, 6}},
    {"seven six-level planes", 411, 28, 0, 0, 0, 7, 4, {6, 6, 6, 6, 6, 6, 6}},
};

// Widths 0 and 1, odd widths, and widths whose bytes fill whole pages
// (8192 and 16384 pixels of 4 bits, 32767 pixels of 1 bit).
constexpr int16_t kWidths[] = {0, 1, 2, 3, 7, 13, 999, 4095, 8192, 16384, 32767};

struct Margins {
  int16_t left;
  int16_t right;  // relative values below are resolved against the width
  bool leftFromWidth = false;
};
constexpr Margins kMargins[] = {
    {0, 0}, {3, 0}, {0, 5}, {0, -7}, {0, -32768}, {-1, 0}, {0, 0, true}, {1, 1},
};

enum class Ink { kLastPixel, kFirstPixel, kDense, kEnds, kOutsideOnly, kNone, kNull };
constexpr Ink kInks[] = {Ink::kLastPixel,   Ink::kFirstPixel, Ink::kDense, Ink::kEnds,
                         Ink::kOutsideOnly, Ink::kNone,       Ink::kNull};

void SetPixel(uint8_t* data, int b, int32_t i, int v) {
  const int p = 8 / b;
  data[i / p] = static_cast<uint8_t>(data[i / p] | v << (8 - b * (i % p + 1)));
}

int PixelAt(const uint8_t* data, int b, int32_t i) {
  const int p = 8 / b;
  return (data[i / p] >> (8 - b * (i % p + 1))) & ((1 << b) - 1);
}

void Field(uint8_t* record, int offset, int16_t value) {
  record[offset] = static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xff);
  record[offset + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

class GuardPages : public ::testing::TestWithParam<std::tuple<int, Guard>> {};

TEST_P(GuardPages, NoBufferIsReadBeyondItsBytes) {
  const GuardJob& job = kJobs[std::get<0>(GetParam())];
  const Guard guard = std::get<1>(GetParam());
  SCOPED_TRACE(job.name);
  inkband::testing::BlockScope scope;
  const int b = job.bitsPerPixel;

  GuardedBytes settings(OUTPUT_PARAMS_SIZE, guard);
  std::memset(settings.data(), 0, OUTPUT_PARAMS_SIZE);
  Field(settings.data(), 2, job.media);
  Field(settings.data(), 16, job.grey);
  Field(settings.data(), 94, job.quality);
  Field(settings.data(), 108, job.fourPlanes);

  OutputHandle handle = nullptr;
  ASSERT_EQ(OutputOpen(&handle), OUTPUT_VERSION);
  ASSERT_EQ(OutputInitTwo(&handle, settings.data(), job.modelCode), OUTPUT_OK);
  ASSERT_EQ(OutputInitPart(&handle, settings.data()), OUTPUT_OK);

  // The record ends after the job's last plane: nothing beyond may be read.
  const size_t recordSize =
      offsetof(LineInput, planes) + sizeof(PlaneLine) * static_cast<size_t>(job.planes);
  GuardedBytes record(recordSize, guard);
  std::vector<uint8_t> stream;
  std::vector<int> inkedLines(static_cast<size_t>(job.planes), 0);
  int32_t number = 0;
  for (int16_t width : kWidths) {
    for (const Margins& m : kMargins) {
      for (Ink ink : kInks) {
        std::vector<std::unique_ptr<GuardedBytes>> pixels;
        LineInput line{};
        line.lineNumber = number++;
        for (int p = 0; p < job.planes; ++p) {
          // Each plane shifts the pattern a little, so that the planes of one
          // line take different paths.
          const int16_t w = static_cast<int16_t>(width > 2 ? width - p % 3 : width);
          const size_t bytes = (static_cast<size_t>(w) * static_cast<size_t>(b) + 7) / 8;
          pixels.push_back(std::make_unique<GuardedBytes>(bytes, guard));
          uint8_t* data = pixels.back()->data();
          std::memset(data, 0, bytes);
          PlaneLine& plane = line.planes[p];
          plane.width = w;
          plane.leftMargin = m.leftFromWidth ? static_cast<int16_t>(w - 1) : m.left;
          plane.rightMargin = m.right;
          plane.data = ink == Ink::kNull ? nullptr : data;
          const int32_t lo = plane.leftMargin;
          const int32_t hi = plane.rightMargin > 0 ? w - plane.rightMargin : w;
          const int level = job.levels[p] - 1;
          switch (ink) {
            case Ink::kLastPixel:
              if (w > 0) SetPixel(data, b, w - 1, level);
              break;
            case Ink::kFirstPixel:
              if (w > 0) SetPixel(data, b, 0, level);
              break;
            case Ink::kDense:
              for (int32_t i = 0; i < w; ++i) SetPixel(data, b, i, 1 + (i * 7 + p) % level);
              break;
            case Ink::kEnds:
              for (int32_t i : {lo, hi - 1}) {
                if (i >= 0 && i < w) SetPixel(data, b, i, level);
              }
              break;
            case Ink::kOutsideOnly:
              for (int32_t i = 0; i < w; ++i) {
                if (i < lo || i >= hi) SetPixel(data, b, i, level);
              }
              break;
            case Ink::kNone:
            case Ink::kNull:
              break;
          }
          // Whether the printable range holds ink.
          bool inked = false;
          if (plane.data != nullptr && w != plane.leftMargin && lo >= 0 && hi >= lo) {
            for (int32_t i = lo; i < hi && !inked; ++i) inked = PixelAt(data, b, i) != 0;
          }
          inkedLines[static_cast<size_t>(p)] += inked ? 1 : 0;
        }
        const LineInput host = HostLine(line);
        std::memcpy(record.data(), &host, recordSize);
        OutputList* list = nullptr;
        ASSERT_EQ(
            OutputProduceTwo(&handle, reinterpret_cast<const LineInput*>(record.data()), &list),
            OUTPUT_OK)
            << "width " << width << ", margins " << line.planes[0].leftMargin << " "
            << line.planes[0].rightMargin;
        const std::vector<uint8_t> listed = inkband::testing::ListBytes(list);
        stream.insert(stream.end(), listed.begin(), listed.end());
        ASSERT_EQ(OutputComplete(&handle, 0), OUTPUT_OK);
      }
    }
  }
  OutputList* list = nullptr;
  ASSERT_EQ(OutputFlush(&handle, &list), OUTPUT_OK);
  const std::vector<uint8_t> flushed = inkband::testing::ListBytes(list);
  stream.insert(stream.end(), flushed.begin(), flushed.end());
  ASSERT_EQ(OutputComplete(&handle, 0), OUTPUT_OK);
  ASSERT_EQ(OutputClose(&handle), OUTPUT_OK);
  EXPECT_EQ(inkband::testing::LiveBlocks(), 0);

  // Every plane line with printable ink is in the stream, and no other.
  const auto contents = inkband::host::ReadCommandStream(stream.data(), stream.size());
  ASSERT_FALSE(contents.fault) << contents.fault->problem;
  ASSERT_EQ(contents.pages.size(), 1u);
  std::vector<int> stored(static_cast<size_t>(job.planes), 0);
  for (const auto& band : contents.pages[0].bands) {
    for (size_t p = 0; p < band.planes.size() && p < stored.size(); ++p) {
      for (const auto& encoded : band.planes[p].lines) stored[p] += encoded.length > 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(stored, inkedLines);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, GuardPages,
    ::testing::Combine(::testing::Range(0, static_cast<int>(sizeof(kJobs) / sizeof(kJobs[0]))),
                       ::testing::Values(Guard::kAfter, Guard::kBefore)),
    [](const ::testing::TestParamInfo<std::tuple<int, Guard>>& param) {
      return inkband::testing::TestName(kJobs[std::get<0>(param.param)].name) +
             (std::get<1>(param.param) == Guard::kAfter ? "_guard_after" : "_guard_before");
    });

}  // namespace
}  // namespace inkband::reliability
