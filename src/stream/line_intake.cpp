#include "stream/line_intake.h"

#include <cassert>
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

// The ink of one line: which planes have some, and where.
struct LineInk {
  int16_t planeCount;
  bool inked[OUTPUT_MAX_PLANES];
  InkSpan spans[OUTPUT_MAX_PLANES];
};

// The encoded plane lines of one line, each behind the lines its band store
// already holds.
struct EncodedLine {
  int32_t used[OUTPUT_MAX_PLANES];  // bytes of the store taken by earlier lines
  uint16_t length[OUTPUT_MAX_PLANES];
};

// What a call has changed in the job while it can still fail. A failed call
// puts all of it back, so that the host can send the same line again and get
// the stream of a run without the failure. A band that the call has written
// stays written: the record then starts afresh behind it.
struct LineUndo {
  ChainMark chainEnd;
  int16_t headerPending;
  int16_t bandPos;
  int32_t lastInkedLine;
  int16_t firstLinePending;
  uint8_t bandHasData[9];
  int16_t storedPos;     // band position of the stored line; -1 while none is stored
  uint8_t storedPlanes;  // bit p: plane p stored its line there
};

LineUndo Snapshot(const OutputContext* context, ChainNode* current) noexcept {
  LineUndo undo{};
  undo.chainEnd = ChainMark{current, current->write};
  undo.headerPending = context->headerPending;
  undo.bandPos = context->bandPos;
  undo.lastInkedLine = context->lastInkedLine;
  undo.firstLinePending = context->firstLinePending;
  std::memcpy(undo.bandHasData, context->bandHasData, sizeof(undo.bandHasData));
  undo.storedPos = -1;
  return undo;
}

uint16_t Undo(OutputContext* context, const LineUndo& undo, uint16_t status) noexcept {
  for (int p = 0; p < OUTPUT_MAX_PLANES; ++p) {
    if ((undo.storedPlanes >> p & 1u) != 0) context->planeBands[p].lineLength[undo.storedPos] = 0;
  }
  ChainTruncate(context, undo.chainEnd);
  context->headerPending = undo.headerPending;
  context->bandPos = undo.bandPos;
  context->lastInkedLine = undo.lastInkedLine;
  context->firstLinePending = undo.firstLinePending;
  std::memcpy(context->bandHasData, undo.bandHasData, sizeof(undo.bandHasData));
  return status;
}

// Step 1: the page header opens the page's first output. A header is pending
// only until a call of the page has output that stays, so the chain is still
// empty here and the header always fits its first buffer.
void WriteHeader(OutputContext* context, ChainNode* current) noexcept {
  assert(current == &context->bandChain && current->write == current->start);
  current->write += PutPageHeader(context, current->write);
  if (context->rCommandMode != kNoRCommand) {
    current->write += PutRCommand(context->rCommandMode, current->write);
  }
  context->headerPending = 0;
}

bool FindLineInk(const OutputContext* context, const LineInput& line, LineInk* ink) noexcept {
  ink->planeCount =
      context->planeCount < OUTPUT_MAX_PLANES ? context->planeCount : OUTPUT_MAX_PLANES;
  const auto bitsPerPixel = static_cast<int16_t>(8 >> context->pixelShift);
  bool any = false;
  for (int i = 0; i < ink->planeCount; ++i) {
    ink->inked[i] = FindPlaneInk(line.planes[i], bitsPerPixel, &ink->spans[i]);
    any = any || ink->inked[i];
  }
  return any;
}

enum class Placement { kFailed, kInBand, kInNewBand };

// Step 2: the band position of an inked line. A first inked line n lands at
// position n of the page, each later one as many positions on as its
// distance from the last inked line; a line that does not advance takes the
// next position. The arithmetic is 64-bit, so line numbers at the 32-bit
// limits neither wrap nor cost time per blank band. A line beyond the
// current band completes it, and every band between is blank: the current
// band is written (kInNewBand) or could not be (kFailed, nothing changed).
Placement PlaceLine(OutputContext* context, int32_t lineNumber, ChainNode** current,
                    int16_t* pos) noexcept {
  const int16_t height = context->bandHeight;
  int64_t gap = static_cast<int64_t>(lineNumber) - context->lastInkedLine;
  if (context->firstLinePending == 1) ++gap;
  const int64_t target = context->bandPos + (gap > 1 ? gap - 1 : 0);
  const int64_t bandsPassed = target / height;
  *pos = static_cast<int16_t>(target % height);
  if (bandsPassed == 0) return Placement::kInBand;

  ChainNode* written = FlushBand(context, *current);
  if (written == nullptr) return Placement::kFailed;
  *current = written;
  context->blankBands = SaturatingAdd(context->blankBands, bandsPassed - 1);
  // Restate the position state relative to the new band so that the same
  // line sent again lands at pos.
  context->lastInkedLine = static_cast<int32_t>(static_cast<int64_t>(lineNumber) - *pos - 1);
  context->firstLinePending = 0;
  return Placement::kInNewBand;
}

// Step 3: encodes every inked plane line behind the lines its band store
// already holds. False when a line would make its band body too long; bytes
// behind the stored lines belong to no line, so nothing is left behind.
bool EncodeLine(OutputContext* context, const LineInput& line, const LineInk& ink,
                EncodedLine* encoded) noexcept {
  context->workStart = BlockLock(context->workBuffer);
  uint8_t* const work = context->workStart;
  uint8_t* scratch = BlockLock(context->scratch);
  for (int i = 0; i < ink.planeCount; ++i) {
    if (!ink.inked[i]) continue;
    PlaneBand& band = context->planeBands[i];
    band.start = BlockLock(band.block);
    const int32_t used = BandBodyUsed(band);
    // Encode straight into the store while the longest possible line still
    // fits behind the band's lines; only a nearly full store goes through
    // the work buffer.
    uint8_t* const slot = band.start + used;
    const bool direct = used + kMaxEncodedLine <= kBandStoreSize;
    const uint16_t length = EncodePlaneLine(context, context->planeKinds[i], line.planes[i].data,
                                            ink.spans[i], direct ? slot : work, scratch);
    if (used + length + context->bandHeight > kMaxBandBody) return false;
    if (!direct) std::memcpy(slot, work, length);
    encoded->used[i] = used;
    encoded->length[i] = length;
  }
  return true;
}

// Step 4: the encoded lines take their band position, and the band moves on.
void StoreLine(OutputContext* context, int32_t lineNumber, const LineInk& ink,
               const EncodedLine& encoded, int16_t pos, LineUndo* undo) noexcept {
  context->bandPos = pos;
  context->lastInkedLine = lineNumber;
  context->firstLinePending = 0;
  undo->storedPos = pos;
  for (int i = 0; i < ink.planeCount; ++i) {
    if (!ink.inked[i]) continue;
    PlaneBand& band = context->planeBands[i];
    band.lineSlot[pos] = band.start + encoded.used[i];
    band.lineLength[pos] = encoded.length[i];
    context->bandHasData[i] = 1;
    undo->storedPlanes = static_cast<uint8_t>(undo->storedPlanes | 1u << i);
  }
  ++context->bandPos;
}

}  // namespace

uint16_t TakeLine(OutputContext* context, const LineInput& line, OutputList* list) noexcept {
  ChainNode* current = ChainLast(context);
  LineUndo undo = Snapshot(context, current);
  if (context->headerPending == 1) WriteHeader(context, current);

  LineInk ink{};
  if (FindLineInk(context, line, &ink)) {
    int16_t pos = 0;
    switch (PlaceLine(context, line.lineNumber, &current, &pos)) {
      case Placement::kFailed:
        return Undo(context, undo, OUTPUT_NO_MEMORY);
      case Placement::kInNewBand:
        undo = Snapshot(context, current);
        break;
      case Placement::kInBand:
        break;
    }
    EncodedLine encoded{};
    if (!EncodeLine(context, line, ink, &encoded)) return Undo(context, undo, OUTPUT_REFUSED);
    StoreLine(context, line.lineNumber, ink, encoded, pos, &undo);
    if (context->bandPos == context->bandHeight && FlushBand(context, current) == nullptr) {
      return Undo(context, undo, OUTPUT_NO_MEMORY);
    }
  }

  FillOutputList(context, list);
  return OUTPUT_OK;
}

}  // namespace inkband
