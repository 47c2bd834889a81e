#include "call_stream_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "encode/dot_unpack.h"
#include "encode/packbits_decode.h"
#include "inspect/stream_reader.h"

namespace inkband::fuzzing {
namespace {

// Decodes one line of the stream and compares it with what was sent.
void CheckLine(const uint8_t* bytes, size_t length, const PlaneExpect& want, int16_t kind,
               long step) {
  if (length != want.encoded.size() || !std::equal(bytes, bytes + length, want.encoded.begin()))
    Fail("a stored line is not encoded as line intake encodes it", step);
  std::vector<uint8_t> decoded(want.decodedLength);
  const auto d = inkband::PackBitsDecode(bytes, length, decoded.data(), decoded.size());
  if (d.status != inkband::DecodeStatus::kOk || d.produced != want.decodedLength)
    Fail("a stored line does not decode", step);
  decoded.resize(d.produced);
  if (kind != 0) {
    std::vector<uint8_t> pixels(inkband::UnpackedLength(decoded.size()));
    const auto u =
        kind == 1
            ? inkband::UnpackFiveLevel(decoded.data(), decoded.size(), pixels.data(), pixels.size())
            : inkband::UnpackSixLevel(decoded.data(), decoded.size(), pixels.data(), pixels.size());
    if (u.status != inkband::DecodeStatus::kOk) Fail("stored dot codes do not unpack", step);
    pixels.resize(u.produced);
    decoded = std::move(pixels);
  }
  TrimZeros(decoded);
  if (decoded != want.pixels) Fail("a decoded line differs from the printable pixels sent", step);
}

int WantedRCommand(int16_t mode) { return mode == 10 ? -1 : mode == 1 ? 1 : mode == 2 ? 3 : 0; }

// A page whose producing calls all failed may still have its header in the
// chain (a call can fail after a band of the page was completed), and then a
// page end delivers a page without bands. Such a page may or may not be in
// the stream.
bool Optional(const ModelPage& page) { return !page.hasOutput && page.headerMaybe; }

bool Compatible(const ModelPage& want, const inkband::host::StreamPage& got, int h) {
  if (got.bandHeight != h || got.rCommand != WantedRCommand(want.rCommandMode)) return false;
  return !Optional(want) || got.bands.empty();
}

// Compares one page of the stream with the model's page, band by band.
void CheckPage(const Model& model, const ModelPage& want, const inkband::host::StreamPage& got,
               long step) {
  const int h = model.bandHeight;
  // The lines that must be there; the others may be missing.
  const int64_t sure = want.ended ? kEverything : want.deliveredBelow;
  std::map<int64_t, const ExpectedLine*> byPosition;
  size_t sureCount = 0;
  for (const auto& line : want.lines) {
    byPosition[line.position] = &line;
    sureCount += line.position < sure ? 1 : 0;
  }
  size_t seenSure = 0;

  if (!got.bands.empty() && got.colours != Letters(model.job.planeCount))
    Fail("colour list of a page", step);
  if (got.bands.empty() && !got.colours.empty()) Fail("colour list without a band", step);
  int64_t previous = -1;
  for (const auto& band : got.bands) {
    if (band.number <= previous) Fail("bands out of order", step);
    previous = band.number;
    if (band.planes.size() != static_cast<size_t>(model.job.planeCount))
      Fail("a band without one ESC ( F per plane", step);
    bool anyLine = false;
    for (int pos = 0; pos < h; ++pos) {
      const int64_t at = band.number * h + pos;
      const auto it = byPosition.find(at);
      const ExpectedLine* line = it == byPosition.end() ? nullptr : it->second;
      if (line != nullptr) {
        anyLine = true;
        if (at < sure) ++seenSure;
      }
      for (int p = 0; p < model.job.planeCount; ++p) {
        const auto& data = band.planes[static_cast<size_t>(p)];
        const bool inked = line != nullptr && line->planes[static_cast<size_t>(p)].inked;
        const size_t length = data.lines.empty() ? 0 : data.lines[static_cast<size_t>(pos)].length;
        if (!inked) {
          if (length != 0) Fail("a line where none was sent", step);
          continue;
        }
        if (data.lines.empty()) Fail("an inked line missing from its band", step);
        const auto& encoded = data.lines[static_cast<size_t>(pos)];
        CheckLine(model.stream.data() + encoded.offset, encoded.length,
                  line->planes[static_cast<size_t>(p)], model.job.kinds[p], step);
      }
    }
    if (!anyLine) Fail("a band without any line was written", step);
  }
  if (seenSure != sureCount) Fail("an accepted line never reached the host", step);
}

}  // namespace

// Reads the job's stream back and compares it with the model's pages.
void CheckStream(const Model& model, long step) {
  const inkband::host::StreamContents contents =
      inkband::host::ReadCommandStream(model.stream.data(), model.stream.size());
  if (contents.fault) {
    std::fprintf(stderr, "stream fault at %zu: %s\n", contents.fault->offset,
                 contents.fault->problem.c_str());
    Fail("the stream does not read back", step);
  }
  std::vector<const ModelPage*> pages;
  for (const auto& page : model.pages) {
    if (page.hasOutput || Optional(page)) pages.push_back(&page);
  }
  // Which stream page each model page is: optional pages may be absent.
  const size_t m = pages.size(), n = contents.pages.size();
  std::vector<std::vector<char>> reach(m + 1, std::vector<char>(n + 1, 0));
  reach[m][n] = 1;
  for (size_t i = m; i-- > 0;) {
    for (size_t j = 0; j <= n; ++j) {
      const bool take = j < n && reach[i + 1][j + 1] &&
                        Compatible(*pages[i], contents.pages[j], model.bandHeight);
      const bool skip = Optional(*pages[i]) && reach[i + 1][j];
      reach[i][j] = take || skip;
    }
  }
  if (!reach[0][0]) Fail("pages in the stream differ from the pages sent", step);
  size_t j = 0;
  for (size_t i = 0; i < m; ++i) {
    const bool take =
        j < n && reach[i + 1][j + 1] && Compatible(*pages[i], contents.pages[j], model.bandHeight);
    if (!take) continue;  // an optional page that is absent
    CheckPage(model, *pages[i], contents.pages[j], step);
    ++j;
  }
}

}  // namespace inkband::fuzzing
