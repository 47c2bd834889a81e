#include "stream/line_intake.h"

#include <cstring>
#include <limits>

#include "encode/span_trim.h"
#include "job/memory_block.h"
#include "stream/band_flush.h"
#include "stream/command_chain.h"
#include "stream/line_encode.h"
#include "stream/printer_commands.h"

namespace inkband {
namespace {

// The ESC ( F length is 16 bits: a band body is every line plus one end byte
// per position. A single line always fits an empty band, so a line can only
// be refused in a band that already holds lines.
inline constexpr int32_t kMaxBandBody = 0xffff;
static_assert(kMaxEncodedLine + kBandPositions <= kMaxBandBody);
static_assert(kMaxEncodedLine <= kWorkBufferSize);
static_assert(kMaxBandBody <= kBandStoreSize);

// The printable span of one plane line, or false when the plane is blank on
// this line. The printable range ends at width - rightMargin or at width,
// whichever is smaller, so a negative right margin never reaches beyond the
// host's pixels; the pixel count is formed in 32 bits and a count that does
// not fit 16 bits is refused like any other bad span.
bool FindPlaneInk(const PlaneLine& plane, int16_t bitsPerPixel, InkSpan* span) noexcept {
  if (plane.data == nullptr || plane.width == plane.leftMargin) return false;
  const int32_t width = plane.width;
  const int32_t end = plane.rightMargin > 0 ? width - plane.rightMargin : width;
  const int32_t count = end - plane.leftMargin;
  if (count < std::numeric_limits<int16_t>::min() || count > std::numeric_limits<int16_t>::max()) {
    return false;
  }
  int16_t first = plane.leftMargin;
  int16_t middle = static_cast<int16_t>(count);
  if (TrimSpan(plane.data, bitsPerPixel, &first, &middle, span->edges) != 0) return false;
  if (span->edges[0] == 0) return false;
  span->first = first;
  span->middle = middle;
  return true;
}

int32_t BandBodyUsed(const PlaneBand& band) noexcept {
  int32_t used = 0;
  for (uint16_t length : band.lineLength) used += length;
  return used;
}

int32_t SaturatingAdd(int32_t a, int64_t b) noexcept {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                   : static_cast<int32_t>(sum);
}

// The position state that a stored line changes, kept to undo the store when
// the band it completes cannot be written.
struct LineUndo {
  int16_t bandPos;
  int32_t lastInkedLine;
  int16_t firstLinePending;
  uint8_t bandHasData[9];
};

}  // namespace

uint16_t TakeLine(OutputContext* context, const LineInput& line, OutputList* list) noexcept {
  const ChainMark callMark = ChainMarkEnd(context);
  const int16_t headerPending = context->headerPending;
  ChainNode* current = callMark.link;

  // The page header opens the page's first output; the chain is empty then,
  // so the room check never starts a new link here.
  if (headerPending == 1) {
    current = ChainRoom(context, current, kPageHeaderSize + kRCommandSize);
    if (current == nullptr) return OUTPUT_NO_MEMORY;
    current->write += PutPageHeader(context, current->write);
    if (context->rCommandMode != kNoRCommand) {
      current->write += PutRCommand(context->rCommandMode, current->write);
    }
    context->headerPending = 0;
  }
  auto undoCall = [&]() noexcept {
    ChainTruncate(context, callMark);
    context->headerPending = headerPending;
  };

  const int16_t planeCount =
      context->planeCount < OUTPUT_MAX_PLANES ? context->planeCount : OUTPUT_MAX_PLANES;
  const int16_t bitsPerPixel = static_cast<int16_t>(8 >> context->pixelShift);
  InkSpan spans[OUTPUT_MAX_PLANES];
  bool inked[OUTPUT_MAX_PLANES] = {};
  bool anyInk = false;
  for (int i = 0; i < planeCount; ++i) {
    inked[i] = FindPlaneInk(line.planes[i], bitsPerPixel, &spans[i]);
    anyInk = anyInk || inked[i];
  }

  if (anyInk) {
    // Band position rule: a first inked line n lands at position n of the
    // page, each later one as many positions on as its distance from the last
    // inked line; a line that does not advance takes the next position. The
    // arithmetic is 64-bit, so line numbers at the 32-bit limits neither wrap
    // nor cost time per blank band.
    const int16_t height = context->bandHeight;
    int64_t gap = static_cast<int64_t>(line.lineNumber) - context->lastInkedLine;
    if (context->firstLinePending == 1) ++gap;
    const int64_t target = context->bandPos + (gap > 1 ? gap - 1 : 0);
    const int64_t bandsPassed = target / height;
    const auto pos = static_cast<int16_t>(target % height);

    if (bandsPassed > 0) {
      // The current band is complete, and every band after it up to the
      // line's own band is blank.
      current = FlushBand(context, current);
      if (current == nullptr) {
        undoCall();
        return OUTPUT_NO_MEMORY;
      }
      context->blankBands = SaturatingAdd(context->blankBands, bandsPassed - 1);
      // What is written stays written. Restate the position state relative to
      // the new band so that the same line sent again lands at pos.
      context->lastInkedLine =
          static_cast<int32_t>(static_cast<int64_t>(line.lineNumber) - pos - 1);
      context->firstLinePending = 0;
    }

    // Each plane's lines are stored one after another in its 64 KB store.
    uint8_t* work = BlockLock(context->workBuffer);
    context->workStart = work;
    uint8_t* scratch = BlockLock(context->scratch);
    int32_t used[OUTPUT_MAX_PLANES] = {};
    uint16_t lengths[OUTPUT_MAX_PLANES] = {};
    for (int i = 0; i < planeCount; ++i) {
      if (!inked[i]) continue;
      PlaneBand& band = context->planeBands[i];
      band.start = BlockLock(band.block);
      used[i] = BandBodyUsed(band);
      // Encode straight into the store while the longest possible line still
      // fits behind the band's lines; only a nearly full store goes through
      // the work buffer. Bytes behind the stored lines belong to no line, so
      // a refused line leaves nothing behind either way.
      uint8_t* const slot = band.start + used[i];
      const bool direct = used[i] + kMaxEncodedLine <= kBandStoreSize;
      lengths[i] = EncodePlaneLine(context, context->planeKinds[i], line.planes[i].data, spans[i],
                                   direct ? slot : work, scratch);
      if (used[i] + lengths[i] + height > kMaxBandBody) {
        undoCall();
        return OUTPUT_REFUSED;
      }
      if (!direct) std::memcpy(slot, work, lengths[i]);
    }

    LineUndo undo{context->bandPos, context->lastInkedLine, context->firstLinePending, {}};
    std::memcpy(undo.bandHasData, context->bandHasData, sizeof(undo.bandHasData));
    context->bandPos = pos;
    context->lastInkedLine = line.lineNumber;
    context->firstLinePending = 0;
    for (int i = 0; i < planeCount; ++i) {
      if (!inked[i]) continue;
      PlaneBand& band = context->planeBands[i];
      band.lineSlot[pos] = band.start + used[i];
      band.lineLength[pos] = lengths[i];
      context->bandHasData[i] = 1;
    }
    ++context->bandPos;
    if (context->bandPos == height) {
      ChainNode* last = FlushBand(context, current);
      if (last == nullptr) {
        for (int i = 0; i < planeCount; ++i) {
          if (inked[i]) context->planeBands[i].lineLength[pos] = 0;
        }
        context->bandPos = undo.bandPos;
        context->lastInkedLine = undo.lastInkedLine;
        context->firstLinePending = undo.firstLinePending;
        std::memcpy(context->bandHasData, undo.bandHasData, sizeof(undo.bandHasData));
        if (bandsPassed == 0) undoCall();
        return OUTPUT_NO_MEMORY;
      }
    }
  }

  FillOutputList(context, list);
  return OUTPUT_OK;
}

}  // namespace inkband
