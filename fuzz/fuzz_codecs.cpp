// PackBits and the dot packers round-tripped through the decoders, and the
// decoders themselves on arbitrary bytes.
//
// Input: a mode byte, then the mode's data:
//   0  PackBitsEncode of the rest: bounded, never writes 0x80, decodes back,
//      every scanning path writes the same bytes
//   1  PackBitsZeroRun of a 16-bit count: its length rule and its decoding
//   2  five-level packing, 3  six-level packing of a line built from the rest
//      (nibbles folded into the valid levels), over a span given by two 16-bit values:
//      trimmed, packed, PackBits-coded as line intake does, decoded and
//      unpacked back to exactly the span's pixels
//   4  every decoder on the rest as hostile input, into exact-sized buffers
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "encode/byte_scan.h"
#include "encode/dot_pack.h"
#include "encode/dot_unpack.h"
#include "encode/packbits.h"
#include "encode/packbits_decode.h"
#include "encode/span_trim.h"

namespace {

using inkband::DecodeStatus;
using inkband::ScanPath;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "codec round trip failed: %s\n", what);
  std::abort();
}

void Require(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// Walks a PackBits stream unit by unit: no count byte may be 0x80.
bool HasReservedCount(const uint8_t* code, size_t n) {
  size_t i = 0;
  while (i < n) {
    const uint8_t c = code[i];
    if (c == 0x80) return true;
    i += c < 0x80 ? static_cast<size_t>(c) + 2 : 2;
  }
  return false;
}

void EncodeRoundTrip(const uint8_t* in, size_t size) {
  const auto n = static_cast<uint16_t>(std::min<size_t>(size, 32767));
  std::vector<uint8_t> input(in, in + n);
  const size_t bound = inkband::PackBitsBound(n);
  std::vector<uint8_t> code(bound + 1);
  const int written = inkband::PackBitsEncodeOn(ScanPath::kPortable, code.data(), input.data(), n);
  Require(written >= 0 && static_cast<size_t>(written) <= bound, "encoded length beyond bound");
  Require(n == 0 || written > 0, "no code for a non-empty input");
  Require(!HasReservedCount(code.data(), static_cast<size_t>(written)), "count byte 0x80");
  // Every other way through the encoder that this CPU runs gives the same bytes.
  using inkband::PackBitsMethod;
  const std::pair<ScanPath, PackBitsMethod> routes[] = {
      {ScanPath::kAvx2, PackBitsMethod::kRunFirst},
      {ScanPath::kAvx2, PackBitsMethod::kRunStarts},
      {ScanPath::kAvx2, PackBitsMethod::kChosen},
      {ScanPath::kAvx2, PackBitsMethod::kManyRuns},
      {ScanPath::kAvx512, PackBitsMethod::kRunFirst},
      {ScanPath::kAvx512, PackBitsMethod::kRunStarts},
      {ScanPath::kAvx512, PackBitsMethod::kChosen},
      {ScanPath::kNeon, PackBitsMethod::kRunFirst},
  };
  for (const auto& [path, method] : routes) {
    if (!inkband::ScanPathAvailable(path)) continue;
    std::vector<uint8_t> other(bound + 1);
    const int w2 = inkband::PackBitsEncodeWith(path, method, other.data(), input.data(), n);
    Require(w2 == written && std::equal(code.begin(), code.begin() + written, other.begin()),
            "encoder paths disagree");
  }
  std::vector<uint8_t> back(n + 1);
  const auto r = inkband::PackBitsDecode(code.data(), static_cast<size_t>(written), back.data(), n);
  Require(r.status == DecodeStatus::kOk && r.produced == n && r.consumed == size_t(written),
          "decode of encoded bytes");
  Require(std::equal(input.begin(), input.end(), back.begin()), "decoded bytes differ");
}

void ZeroRunRoundTrip(const uint8_t* in, size_t size) {
  if (size < 2) return;
  int n = (in[0] | in[1] << 8) & 0x7fff;
  if (n == 0) n = 1;
  std::vector<uint8_t> code(2 * ((static_cast<size_t>(n) + 127) / 128));
  const uint16_t written = inkband::PackBitsZeroRun(code.data(), static_cast<int16_t>(n));
  Require(written == code.size(), "zero run length");
  std::vector<uint8_t> back(static_cast<size_t>(n), 0xee);
  const auto r = inkband::PackBitsDecode(code.data(), written, back.data(), back.size());
  Require(r.status == DecodeStatus::kOk && r.produced == size_t(n), "zero run decode");
  Require(std::all_of(back.begin(), back.end(), [](uint8_t v) { return v == 0; }),
          "zero run decodes to non-zero bytes");
}

int Nibble(const std::vector<uint8_t>& line, size_t pixel) {
  return pixel / 2 < line.size() ? (line[pixel / 2] >> (pixel % 2 ? 0 : 4)) & 15 : 0;
}

void PackerRoundTrip(int kind, const uint8_t* in, size_t size) {
  if (size < 5) return;
  const int levels = kind == 1 ? 5 : 6;
  const size_t lineBytes = std::min<size_t>(size - 4, 16383);
  std::vector<uint8_t> line(lineBytes);
  for (size_t i = 0; i < lineBytes; ++i) {
    const uint8_t v = in[4 + i];
    line[i] = static_cast<uint8_t>(((v >> 4) % levels) << 4 | ((v & 15) % levels));
  }
  const auto pixels = static_cast<int32_t>(2 * lineBytes);
  const int32_t first = (in[0] | in[1] << 8) % (pixels + 1);
  const int32_t count = (in[2] | in[3] << 8) % (pixels - first + 1);
  int16_t f = static_cast<int16_t>(first), m = static_cast<int16_t>(count);
  uint8_t edges[2];
  if (inkband::TrimSpan(line.data(), 4, &f, &m, edges) != 0) Fail("trimming refused a span");
  if (edges[0] == 0) return;  // no ink: line intake packs nothing

  // The pixels the packers must deliver: the span's, nothing outside it.
  std::vector<uint8_t> expected(lineBytes + 3, 0);
  for (int32_t p = first; p < first + count; ++p) {
    const int v = Nibble(line, static_cast<size_t>(p));
    uint8_t& pair = expected[static_cast<size_t>(p / 2)];
    pair = static_cast<uint8_t>(pair | v << (p % 2 ? 0 : 4));
  }

  const int16_t c = static_cast<int16_t>(m + 1 + (edges[1] != 0 ? 1 : 0));
  const size_t z = 2 * static_cast<size_t>(f / 3);
  const size_t groups = (static_cast<size_t>(f % 3) + static_cast<size_t>(c) + 2) / 3;
  std::vector<uint8_t> packed(z + 2 * groups);
  const int r =
      inkband::kPackers[kind - 1](packed.data() + z, line.data() + f, c, nullptr, edges, f);
  Require(r >= 0 && static_cast<size_t>(r) <= 2 * groups, "packer wrote beyond its groups");
  // The CPU's fastest path gives the portable path's bytes.
  std::vector<uint8_t> portable(2 * groups);
  const int rp = kind == 1 ? inkband::PackFiveLevelOn(ScanPath::kPortable, portable.data(),
                                                      line.data() + f, c, edges, f)
                           : inkband::PackSixLevelOn(ScanPath::kPortable, portable.data(),
                                                     line.data() + f, c, edges, f);
  Require(rp == r && std::equal(portable.begin(), portable.begin() + r,
                                packed.begin() + static_cast<long>(z)),
          "packer paths disagree");

  std::vector<uint8_t> unpacked(inkband::UnpackedLength(static_cast<size_t>(r)) + 1);
  const auto u = kind == 1 ? inkband::UnpackFiveLevel(packed.data() + z, static_cast<size_t>(r),
                                                      unpacked.data(), unpacked.size())
                           : inkband::UnpackSixLevel(packed.data() + z, static_cast<size_t>(r),
                                                     unpacked.data(), unpacked.size());
  Require(u.status == DecodeStatus::kOk, "packed codes do not unpack");
  const size_t from = 3 * static_cast<size_t>(f / 3);
  for (size_t i = 0; i < expected.size(); ++i) {
    const uint8_t want = i < lineBytes ? expected[i] : 0;
    const uint8_t got = i >= from && i - from < u.produced ? unpacked[i - from] : 0;
    if (want != got) Fail("unpacked pixels differ from the span's");
  }
  Require(from + u.produced <= expected.size(), "packed groups beyond the end of the line");

  // The encoded line as line intake builds it: a zero run for the groups
  // before the span, the packed bytes, and the band body's 0x80 end byte.
  std::vector<uint8_t> code(2 * (z / 128 + 1) + inkband::PackBitsBound(static_cast<size_t>(r)) + 1);
  size_t length = 0;
  if (z != 0) length += inkband::PackBitsZeroRun(code.data(), static_cast<int16_t>(z));
  length += static_cast<size_t>(
      inkband::PackBitsEncode(code.data() + length, packed.data() + z, static_cast<uint16_t>(r)));
  code[length++] = 0x80;
  std::vector<uint8_t> back(z + static_cast<size_t>(r));
  const auto d = inkband::PackBitsDecodeLine(code.data(), length, back.data(), back.size());
  Require(d.status == DecodeStatus::kOk && d.consumed == length && d.produced == back.size(),
          "encoded packed line does not decode");
  Require(std::equal(back.begin(), back.end(), packed.begin()), "decoded packed line differs");
}

template <typename Decode>
void HostileDecode(Decode decode, const uint8_t* in, size_t size, size_t capacity) {
  std::vector<uint8_t> input(in, in + size);
  std::vector<uint8_t> out(capacity);
  const auto r = decode(input.empty() ? nullptr : input.data(), size,
                        out.empty() ? nullptr : out.data(), capacity);
  Require(r.consumed <= size && r.produced <= capacity, "decoder reports beyond its buffers");
}

void Decoders(const uint8_t* in, size_t size) {
  const size_t capacity = size == 0 ? 0 : in[0] * 4u;
  HostileDecode(inkband::PackBitsDecode, in, size, capacity);
  HostileDecode(inkband::PackBitsDecodeLine, in, size, capacity);
  HostileDecode(inkband::UnpackFiveLevel, in, size, capacity);
  HostileDecode(inkband::UnpackSixLevel, in, size, capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  switch (data[0] % 5) {
    case 0:
      EncodeRoundTrip(rest, n);
      break;
    case 1:
      ZeroRunRoundTrip(rest, n);
      break;
    case 2:
      PackerRoundTrip(1, rest, n);
      break;
    case 3:
      PackerRoundTrip(2, rest, n);
      break;
    default:
      Decoders(rest, n);
      break;
  }
  return 0;
}
