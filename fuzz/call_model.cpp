#include "call_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "encode/dot_pack.h"
#include "encode/packbits.h"
#include "encode/span_trim.h"
#include "job/record_order.h"

namespace inkband::fuzzing {

void Fail(const char* what, long step) {
  std::fprintf(stderr, "call sequence fuzzer: %s (program step %ld)\n", what, step);
  std::abort();
}

// ---------------------------------------------------------------------------
// Jobs.

const char* Letters(int planeCount) {
  switch (planeCount) {
    case 4:
      return "CMYK";
    case 6:
      return "CMYKcm";
    case 7:
      return "CMYKcmR";
    default:
      return "K";
  }
}

int Levels(const Job& job, int plane) {
  if (job.bitsPerPixel == 1) return 2;
  return job.kinds[plane] == 1 ? 5 : job.kinds[plane] == 2 ? 6 : 16;
}

void SetField(uint8_t* record, int offset, int16_t value) {
  record[offset] = static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xff);
  record[offset + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

// ---------------------------------------------------------------------------
// The call-sequence machine, as its transition tables give it.

std::optional<int> NextState(int mode, int state, int event) {
  struct Row {
    int mode, event, from, to;
  };
  static constexpr Row kRows[] = {
      {0, 1, 1, 2},   {0, 3, 2, 3},   {0, 4, 3, 4},   {0, 5, 4, 3},   {0, 5, 5, 6},
      {0, 5, 7, 2},   {0, 6, 3, 7},   {0, 6, 6, 7},   {1, 1, 9, 10},  {1, 3, 10, 11},
      {1, 4, 11, 12}, {1, 5, 12, 11}, {1, 5, 13, 14}, {1, 5, 15, 10}, {1, 5, 17, 18},
      {1, 5, 16, 19}, {1, 6, 10, 16}, {1, 6, 18, 16}, {1, 8, 11, 15}, {1, 8, 14, 15},
  };
  for (const Row& row : kRows) {
    if (row.mode == mode && row.event == event && row.from == state) return row.to;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// What one plane line should become.

void TrimZeros(std::vector<uint8_t>& bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
}

int PixelAt(const uint8_t* data, int b, int32_t i) {
  const int p = 8 / b;
  return (data[i / p] >> (8 - b * (i % p + 1))) & ((1 << b) - 1);
}

void SetPixel(uint8_t* data, int b, int32_t i, int v) {
  const int p = 8 / b;
  const int shift = 8 - b * (i % p + 1);
  data[i / p] = static_cast<uint8_t>((data[i / p] & ~(((1 << b) - 1) << shift)) | v << shift);
}

// The printable range ends at width - rightMargin or at width, whichever is
// smaller; a plane with no data, with width equal to leftMargin, or with a
// range that trimming refuses is blank on the line.
PlaneExpect ExpectPlane(const PlaneLine& plane, int b, int16_t kind) {
  PlaneExpect x;
  if (plane.data == nullptr || plane.width == plane.leftMargin) return x;
  const int32_t lo = plane.leftMargin;
  const int32_t hi = plane.rightMargin > 0 ? plane.width - plane.rightMargin : plane.width;
  const int32_t count = hi - lo;
  if (lo < 0 || count < 0 || lo + count > 32767) return x;
  int16_t f = static_cast<int16_t>(lo), m = static_cast<int16_t>(count);
  uint8_t edges[2];
  if (inkband::TrimSpan(plane.data, static_cast<int16_t>(b), &f, &m, edges) != 0) return x;
  if (edges[0] == 0) return x;
  x.inked = true;

  // Encoded as line intake encodes it: the lead-in as a zero run, then each
  // piece PackBits-coded on its own.
  const size_t room = 2 * (static_cast<size_t>(f) / 128 + 2) +
                      inkband::PackBitsBound(static_cast<size_t>(m) + 2) + 8;
  std::vector<uint8_t> out(room);
  size_t n = 0;
  if (kind == 0) {
    x.decodedLength = static_cast<size_t>(f) + 1 + static_cast<size_t>(m) + (edges[1] ? 1 : 0);
    if (f > 0) n += inkband::PackBitsZeroRun(out.data() + n, f);
    n += static_cast<size_t>(inkband::PackBitsEncode(out.data() + n, &edges[0], 1));
    if (m > 0) {
      n += static_cast<size_t>(
          inkband::PackBitsEncode(out.data() + n, plane.data + f + 1, static_cast<uint16_t>(m)));
    }
    if (edges[1] != 0)
      n += static_cast<size_t>(inkband::PackBitsEncode(out.data() + n, &edges[1], 1));
  } else {
    const int z = 2 * (f / 3);
    const int c = m + 1 + (edges[1] != 0 ? 1 : 0);
    std::vector<uint8_t> scratch(static_cast<size_t>(z) + 2 * static_cast<size_t>((c + 4) / 3) + 2);
    const int r = inkband::kPackers[kind - 1](scratch.data() + z, plane.data + f,
                                              static_cast<int16_t>(c), nullptr, edges, f);
    x.decodedLength = static_cast<size_t>(z) + static_cast<size_t>(r);
    if (z != 0) n += inkband::PackBitsZeroRun(out.data() + n, static_cast<int16_t>(z));
    n += static_cast<size_t>(
        inkband::PackBitsEncode(out.data() + n, scratch.data() + z, static_cast<uint16_t>(r)));
  }
  out.resize(n);
  x.encoded = std::move(out);

  // The printable pixels: whole bytes copied, the pixels before lo and from
  // hi on cleared one by one in the two bytes that hold the range's ends.
  const int p = 8 / b;
  const size_t bytes = (static_cast<size_t>(hi) * static_cast<size_t>(b) + 7) / 8;
  x.pixels.assign(plane.data, plane.data + bytes);
  std::fill(x.pixels.begin(), x.pixels.begin() + lo / p, 0);
  for (int32_t i = lo / p * p; i < lo; ++i) SetPixel(x.pixels.data(), b, i, 0);
  for (int32_t i = hi; i < static_cast<int32_t>(bytes) * p; ++i) SetPixel(x.pixels.data(), b, i, 0);
  TrimZeros(x.pixels);
  return x;
}

// ---------------------------------------------------------------------------
// The model's pages.

ModelPage* OpenPage(Model& model) { return model.pages.empty() ? nullptr : &model.pages.back(); }

// The page whose band store holds lines left by a failed page end (mode 1
// only reaches it again, through the job's final flush).
ModelPage* OrphanPage(Model& model) {
  for (auto& page : model.pages) {
    if (page.orphaned) return &page;
  }
  return nullptr;
}

void DropOrphans(Model& model) {
  for (auto& page : model.pages) {
    if (!page.orphaned) continue;
    const int64_t keep = page.deliveredBelow;
    page.lines.erase(std::remove_if(page.lines.begin(), page.lines.end(),
                                    [&](const ExpectedLine& l) { return l.position >= keep; }),
                     page.lines.end());
    page.orphaned = false;
  }
}

void Receive(Model& model, const OutputList* list, long step) {
  if (list == nullptr) Fail("no list handed back", step);
  // The records' fields are little-endian on every machine.
  for (uint16_t i = 0; i < HostOrder(list->count); ++i) {
    const OutputChunk& chunk = HostOrder(list->entries)[i];
    const uint16_t length = HostOrder(chunk.length);
    const uint8_t* bytes = HostOrder(chunk.bytes);
    if (length > 32768) Fail("a chunk longer than a buffer", step);
    if (length != 0 && bytes == nullptr) Fail("a chunk without an address", step);
    model.stream.insert(model.stream.end(), bytes, bytes + length);
  }
}

}  // namespace inkband::fuzzing
