// The exported calls driven by arbitrary programs, every result checked
// against a small model of the call sequence and of line placement, and every
// job's stream read back, decoded and compared with the lines it accepted.
//
// The input is a program: one opcode byte per call, followed by the bytes
// that call needs (a reader hands out 0 once the input is used up):
//
//   open | set up (job, band height, mode, model-code slot) | start page
//   (ESC ( r selector) | line (line number, per plane: data or NULL, width,
//   margins, pixel pattern) | produce nothing | complete | flush | form feed
//   | close | refuse allocations (the k-th next one, or that one and every
//   later one) | memory back | a call with a null address
//
// The host behaves as a correct host would after a failure: a line refused
// for lack of memory (0xff94) is sent again by the next line call (empty
// producing steps may come between), unless the host ends the page or
// closes first. Out-of-order calls are part of the program and must be
// refused without changing anything.
//
// Checked on every call: the result; that the state moves exactly as the
// transition tables say; that a failure is reported exactly when an
// allocation was refused; that calls which can complete no inked band
// allocate nothing; that refused calls leave the output variables alone.
// Checked at every close: the stream the host received, page by page and
// band by band, holds exactly the accepted lines (encoded as line intake
// encodes them, decoded back to the printable pixels), lines lost only where
// a page end failed; no block is left alive.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "call_model.h"
#include "call_stream_check.h"
#include "inkband/output.h"
#include "job/record_order.h"
#include "support/instrumented_blocks.h"

namespace {

using namespace inkband::fuzzing;
namespace blocks = inkband::testing;

// ---------------------------------------------------------------------------
// Program input.

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Read in a fixed order, so that every compiler takes the same program.
  uint16_t U16() {
    const uint16_t low = U8();
    return static_cast<uint16_t>(low | U8() << 8);
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | static_cast<uint32_t>(U16()) << 16;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Pixel patterns are drawn from a generator seeded by the program, so that a
// few input bytes can describe a wide line.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t state_;
};

// ---------------------------------------------------------------------------
// A raster line as the host hands it over, with pixel buffers of exactly the
// size its width gives, so that any read beyond them is caught.

struct HostLine {
  LineInput record{};
  std::unique_ptr<uint8_t[]> buffers[OUTPUT_MAX_PLANES];
};

// Planes beyond the job's plane count are not read: their addresses point
// nowhere, so a read would fault.
const uint8_t* const kUnreadable = reinterpret_cast<const uint8_t*>(uintptr_t{16});

int16_t PickWidth(Reader& in, Random& rng, bool small) {
  const uint8_t s = in.U8();
  if (small) return static_cast<int16_t>(s % 97);
  switch (s % 16) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return static_cast<int16_t>(7 + s / 16 % 3);  // 7, 8, 9
    case 3:
      return static_cast<int16_t>(15 + s / 16 % 3);
    case 4:
      return static_cast<int16_t>(63 + s / 16 % 3);
    case 5:
      return 32767;
    case 6:
      return 32766;
    case 7:
      return -1;
    case 8:
      return std::numeric_limits<int16_t>::min();
    case 9:
    case 10:
      return static_cast<int16_t>(1 + rng.Below(5000));
    case 11:
      return static_cast<int16_t>(1 + rng.Below(32767));
    default:
      return static_cast<int16_t>(1 + rng.Below(300));
  }
}

int16_t PickMargin(Reader& in, int16_t width, bool right) {
  const uint8_t s = in.U8();
  switch (s % 16) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      return 0;
    case 6:
    case 7:
      return static_cast<int16_t>(1 + s / 16);
    case 8:
      return width;
    case 9:
      return static_cast<int16_t>(width - 1);
    case 10:
      return static_cast<int16_t>(width + 1);
    case 11:
      return -1;
    case 12:
      return static_cast<int16_t>(right ? -(1 + s / 16 * 7) : -(1 + s / 16));
    case 13:
      return std::numeric_limits<int16_t>::min();
    case 14:
      return 32767;
    default:
      return static_cast<int16_t>(s / 16 * 3);
  }
}

void FillPattern(uint8_t* data, int32_t pixels, int b, int levels, uint8_t pattern, int16_t lo,
                 int16_t hi, Reader& in, Random& rng) {
  if (pixels <= 0) return;
  auto level = [&]() { return 1 + rng.Below(levels - 1); };
  switch (pattern % 8) {
    case 0:  // blank
      break;
    case 1:  // dense: every pixel random, the bits beyond the width too
    case 7: {
      const size_t bytes = (static_cast<size_t>(pixels) * static_cast<size_t>(b) + 7) / 8;
      for (size_t i = 0; i < bytes; ++i) {
        const uint64_t r = rng.Next();
        data[i] = b == 1 ? static_cast<uint8_t>(r)
                         : static_cast<uint8_t>((r >> 8) % static_cast<uint64_t>(levels) << 4 |
                                                (r >> 32) % static_cast<uint64_t>(levels));
      }
      break;
    }
    case 2: {  // sparse: a few inked pixels
      const int k = 1 + rng.Below(8);
      for (int j = 0; j < k; ++j) SetPixel(data, b, rng.Below(pixels), level());
      break;
    }
    case 3: {  // one run of a constant level
      const int32_t a = rng.Below(pixels);
      const int32_t e = a + rng.Below(pixels - a) + 1;
      const int v = level();
      for (int32_t i = a; i < e; ++i) SetPixel(data, b, i, v);
      break;
    }
    case 4:  // ink on the edges of the printable range and just outside it
      for (int32_t i : {int32_t{lo} - 1, int32_t{lo}, int32_t{hi} - 1, int32_t{hi}}) {
        if (i >= 0 && i < pixels) SetPixel(data, b, i, level());
      }
      break;
    case 5: {  // bytes of the program, repeated
      const int n = 1 + in.U8() % 8;
      uint8_t bytes[8];
      for (int j = 0; j < n; ++j) bytes[j] = in.U8();
      for (int32_t i = 0; i < pixels; ++i) {
        const int v = PixelAt(bytes, b, i % (n * 8 / b));
        SetPixel(data, b, i, v % levels);
      }
      break;
    }
    default:  // ink only outside the printable range
      for (int32_t i = 0; i < pixels; ++i) {
        if (i < lo || i >= hi) SetPixel(data, b, i, level());
      }
      break;
  }
}

// ---------------------------------------------------------------------------
// The host.

class Host {
 public:
  explicit Host(Reader& in) : in_(in), rng_(in.U32()) {}

  void Run() {
    blocks::ResetBlockCounts();
    if (blocks::LiveBlocks() != 0) Fail("blocks alive before the program starts", 0);
    for (step_ = 1; !in_.Empty() && step_ <= 400; ++step_) Step(in_.U8());
    Close();
    blocks::FailAllocation(0);
  }

 private:
  struct Snapshot {
    long attempts, refused;
  };
  Snapshot Mark() const { return {blocks::AllocationCount(), blocks::RefusedCount()}; }
  bool RefusedSince(const Snapshot& s) const { return blocks::RefusedCount() != s.refused; }
  void NoAllocationSince(const Snapshot& s, const char* call) const {
    if (blocks::AllocationCount() != s.attempts) {
      std::fprintf(stderr, "%s allocated\n", call);
      Fail("a call that writes no band allocated memory", step_);
    }
  }
  void Expect(uint16_t got, uint16_t want, const char* call) const {
    if (trace_) std::fprintf(stderr, "%4ld  %-60s %04x\n", step_, call, got);
    if (got != want) {
      std::fprintf(stderr, "%s answered %04x, expected %04x\n", call, got, want);
      Fail("unexpected result", step_);
    }
  }
  // Applies an event the model accepts; false when the machine refuses it.
  bool Accepts(int event) const {
    return model_.open && NextState(model_.mode, model_.state, event).has_value();
  }
  void Commit(int event) { model_.state = *NextState(model_.mode, model_.state, event); }

  void Step(uint8_t op) {
    switch (op % 13) {
      case 0:
        Open();
        break;
      case 1:
        SetUp();
        break;
      case 2:
        StartPage();
        break;
      case 3:
      case 4:
        Line();
        break;
      case 5:
        ProduceNothing();
        break;
      case 6:
        Complete();
        break;
      case 7:
        Flush();
        break;
      case 8:
        FormFeed();
        break;
      case 9:
        if (in_.U8() % 4 == 0) Close();
        break;
      case 10: {
        const uint8_t s = in_.U8();
        const long k = 1 + s % 16;
        blocks::FailAllocation(blocks::AllocationCount() + k, (s & 0x80) != 0);
        break;
      }
      case 11:
        blocks::FailAllocation(0);
        break;
      default:
        NullAddress();
        break;
    }
  }

  void Open() {
    if (model_.open) return;  // opening again would drop the open context
    const Snapshot s = Mark();
    const long live = blocks::LiveBlocks();
    const uint16_t r = OutputOpen(&handle_);
    if (RefusedSince(s)) {
      Expect(r, OUTPUT_OPEN_FAILED, "OutputOpen");
      if (handle_ != nullptr) Fail("a failed open left a handle", step_);
      if (blocks::LiveBlocks() != live) Fail("a failed open left blocks", step_);
      return;
    }
    Expect(r, OUTPUT_VERSION, "OutputOpen");
    if (handle_ == nullptr) Fail("open left no handle", step_);
    model_ = Model{};
    model_.open = true;
    retry_.reset();
  }

  void SetUp() {
    const uint8_t s = in_.U8();
    const Job& job = kJobs[s % kJobCount];
    const uint8_t shape = in_.U8();
    uint8_t record[OUTPUT_PARAMS_SIZE];
    for (auto& byte : record) byte = static_cast<uint8_t>(rng_.Next());
    SetField(record, 2, job.mediaCode);
    SetField(record, 16, job.greyMode);
    SetField(record, 22, (shape & 1) ? 300 : static_cast<int16_t>(600 + (shape & 2)));
    const bool modeOne = (shape & 4) != 0;
    SetField(record, 26, modeOne ? 1 : static_cast<int16_t>((shape & 8) ? 2 : 0));
    SetField(record, 94, job.qualityCode);
    SetField(record, 108, job.fourPlaneOverride);
    // Only the low half of the slot is the model code.
    const int32_t slot = static_cast<int32_t>(static_cast<uint32_t>(shape & 0x30) << 12 |
                                              static_cast<uint16_t>(job.modelCode));

    const Snapshot snap = Mark();
    const uint16_t r = OutputInitTwo(&handle_, record, slot);
    if (!model_.open || model_.state != 1) {
      Expect(r, OUTPUT_REFUSED, "OutputInitTwo out of sequence");
      NoAllocationSince(snap, "a refused OutputInitTwo");
      return;
    }
    // The mode switch comes before every other check.
    if (modeOne) {
      model_.mode = 1;
      model_.state = 9;
    }
    if (job.planeCount == 0 || RefusedSince(snap)) {
      Expect(r, OUTPUT_REFUSED, "OutputInitTwo");
      if (modeOne) model_.state = 9;
      return;
    }
    Expect(r, OUTPUT_OK, "OutputInitTwo");
    Commit(kSetUp);
    model_.setUp = true;
    model_.job = job;
    model_.bandHeight = (modeOne || (shape & 1)) ? 8 : 16;
  }

  void StartPage() {
    uint8_t record[OUTPUT_PARAMS_SIZE];
    for (auto& byte : record) byte = static_cast<uint8_t>(rng_.Next());
    const uint8_t s = in_.U8();
    static constexpr int16_t kModes[] = {0, 1, 2, 10, 3, -1, 32767, -32768};
    const int16_t rMode = kModes[s % 8];
    SetField(record, 160, rMode);
    const Snapshot snap = Mark();
    const uint16_t r = OutputInitPart(&handle_, record);
    NoAllocationSince(snap, "OutputInitPart");
    if (!Accepts(kPageStart)) {
      Expect(r, OUTPUT_REFUSED, "OutputInitPart out of sequence");
      return;
    }
    Expect(r, OUTPUT_OK, "OutputInitPart");
    Commit(kPageStart);
    DropOrphans(model_);  // a new page starts with an empty band store
    model_.pages.emplace_back();
    model_.pages.back().rCommandMode = rMode;
  }

  std::unique_ptr<HostLine> MakeLine() {
    auto line = std::make_unique<HostLine>();
    const uint8_t sel = in_.U8();
    const int32_t last = lastSent_;
    int32_t number = 0;
    auto plus = [&](int64_t d) {
      const int64_t v = static_cast<int64_t>(last) + d;
      return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
    };
    switch (sel % 10) {
      case 0:
      case 1:
      case 2:
        number = plus(1);
        break;
      case 3:
        number = last;
        break;
      case 4:
        number = plus(2 + in_.U8() % 40);
        break;
      case 5:
        number = plus(int64_t{model_.bandHeight} * (1 + in_.U8() % 8) + in_.U8() % 16);
        break;
      case 6:
        number = plus(-(1 + in_.U8() % 40));
        break;
      case 7: {
        static constexpr int32_t kExtremes[] = {std::numeric_limits<int32_t>::max(),
                                                std::numeric_limits<int32_t>::min(),
                                                0,
                                                -1,
                                                std::numeric_limits<int32_t>::max() - 1,
                                                40};
        number = kExtremes[in_.U8() % 6];
        break;
      }
      case 8:
        number = static_cast<int32_t>(in_.U32());
        break;
      default:
        number = plus(1 + in_.U16() * 16);
        break;
    }
    lastSent_ = number;
    line->record.lineNumber = number;

    const int planes = model_.setUp ? model_.job.planeCount : 1 + sel % OUTPUT_MAX_PLANES;
    const int b = model_.setUp ? model_.job.bitsPerPixel : 4;
    for (int p = 0; p < OUTPUT_MAX_PLANES; ++p) {
      PlaneLine& plane = line->record.planes[p];
      if (p >= planes) {
        plane = PlaneLine{kUnreadable, static_cast<int16_t>(rng_.Next()),
                          static_cast<int16_t>(rng_.Next()), static_cast<int16_t>(rng_.Next())};
        continue;
      }
      const uint8_t flags = in_.U8();
      const bool small = pixelBudget_ <= 0;
      plane.width = PickWidth(in_, rng_, small);
      plane.leftMargin = PickMargin(in_, plane.width, false);
      plane.rightMargin = PickMargin(in_, plane.width, true);
      // A plane without data costs nothing but a small buffer.
      const bool null = (flags & 1) != 0;
      const int32_t pixels =
          plane.width > 0 ? (null ? std::min<int32_t>(plane.width, 64) : plane.width) : 0;
      const size_t bytes = (static_cast<size_t>(pixels) * static_cast<size_t>(b) + 7) / 8;
      pixelBudget_ -= pixels;
      line->buffers[p].reset(new uint8_t[bytes]());
      const int32_t hiRange =
          plane.rightMargin > 0 ? int32_t{plane.width} - plane.rightMargin : plane.width;
      FillPattern(line->buffers[p].get(), pixels, b, model_.setUp ? Levels(model_.job, p) : 16,
                  static_cast<uint8_t>(flags >> 1), plane.leftMargin,
                  static_cast<int16_t>(std::clamp<int32_t>(hiRange, -32768, 32767)), in_, rng_);
      plane.data = null ? nullptr : line->buffers[p].get();
    }
    return line;
  }

  void Line() {
    if (retry_) {
      Produce(std::move(retry_), true);
    } else {
      Produce(MakeLine(), false);
    }
  }

  // An empty producing step; after a failed line it must not cost the bands
  // that the failed call completed.
  void ProduceNothing() {
    const Snapshot snap = Mark();
    const uint16_t r = OutputProduce(&handle_, 0x1234, 0x5678);
    NoAllocationSince(snap, "OutputProduce");
    if (!model_.open) {
      Expect(r, OUTPUT_REFUSED, "OutputProduce without a context");
      return;
    }
    if (!Accepts(kProduce)) {
      Expect(r, OUTPUT_SEQUENCE_REFUSED, "OutputProduce out of sequence");
      return;
    }
    Expect(r, OUTPUT_OK, "OutputProduce");
    Commit(kProduce);
  }

  void Produce(std::unique_ptr<HostLine> line, bool retry) {
    OutputList* const kUntouched = reinterpret_cast<OutputList*>(uintptr_t{0x5a5a5a50});
    OutputList* list = kUntouched;
    const Snapshot snap = Mark();
    const LineInput record = inkband::HostLine(line->record);
    const uint16_t r = OutputProduceTwo(&handle_, &record, &list);
    if (!Accepts(kProduce)) {
      Expect(r, OUTPUT_REFUSED, "OutputProduceTwo out of sequence");
      if (list != kUntouched) Fail("a refused call wrote its list variable", step_);
      NoAllocationSince(snap, "a refused OutputProduceTwo");
      if (retry) retry_ = std::move(line);  // still to be sent again
      return;
    }
    ModelPage& page = *OpenPage(model_);
    const Job& job = model_.job;
    const int h = model_.bandHeight;

    ExpectedLine expected{};
    bool anyInk = false;
    for (int p = 0; p < job.planeCount; ++p) {
      expected.planes[static_cast<size_t>(p)] =
          ExpectPlane(line->record.planes[p], job.bitsPerPixel, job.kinds[p]);
      anyInk = anyInk || expected.planes[static_cast<size_t>(p)].inked;
    }

    // Where the line goes, and what the call then writes.
    int64_t position = page.cursor;
    bool writesBand = false;
    bool refused = false;
    if (anyInk) {
      int64_t gap = static_cast<int64_t>(line->record.lineNumber) - page.lastInked;
      if (page.firstPending) ++gap;
      position = page.cursor + (gap > 1 ? gap - 1 : 0);
      const int64_t currentBand = page.cursor / h;
      const int64_t band = position / h;
      bool pendingInk = false;
      for (const auto& l : page.lines) pendingInk = pendingInk || l.position / h == currentBand;
      writesBand = (band != currentBand && pendingInk) || position % h == h - 1;
      if (band == currentBand) {
        // The plane's band body must stay within the 16-bit ESC ( F length.
        for (int p = 0; p < job.planeCount; ++p) {
          const auto& plane = expected.planes[static_cast<size_t>(p)];
          if (!plane.inked) continue;
          int64_t used = 0;
          for (const auto& l : page.lines) {
            if (l.position / h == band) {
              used += static_cast<int64_t>(l.planes[static_cast<size_t>(p)].encoded.size());
            }
          }
          if (used + static_cast<int64_t>(plane.encoded.size()) + h > 65535) refused = true;
        }
      }
    }

    if (trace_) {
      std::fprintf(stderr, "      line %d at %lld:", static_cast<int>(line->record.lineNumber),
                   static_cast<long long>(position));
      for (int p = 0; p < job.planeCount; ++p) {
        const auto& plane = line->record.planes[p];
        std::fprintf(stderr, " [%d %d %d %s %zu]", plane.width, plane.leftMargin, plane.rightMargin,
                     plane.data ? "data" : "null",
                     expected.planes[static_cast<size_t>(p)].encoded.size());
      }
      std::fprintf(stderr, "\n");
    }
    if (refused) {
      Expect(r, OUTPUT_REFUSED, "OutputProduceTwo of a line that does not fit its band");
      if (list != kUntouched) Fail("a refused line wrote the list variable", step_);
      NoAllocationSince(snap, "a refused line");
      return;
    }
    if (!writesBand) NoAllocationSince(snap, "OutputProduceTwo completing no band");
    if (RefusedSince(snap)) {
      Expect(r, OUTPUT_NO_MEMORY, "OutputProduceTwo with an allocation refused");
      if (list != kUntouched) Fail("a failed call wrote the list variable", step_);
      if (!page.hasOutput) page.headerMaybe = true;
      retry_ = std::move(line);
      return;
    }
    Expect(r, OUTPUT_OK, "OutputProduceTwo");
    Receive(model_, list, step_);
    Commit(kProduce);
    page.hasOutput = true;
    if (anyInk) {
      page.lastInked = line->record.lineNumber;
      page.firstPending = false;
      page.cursor = position + 1;
      expected.position = position;
      page.lines.push_back(std::move(expected));
      page.deliveredBelow = position % h == h - 1 ? position + 1 : position / h * h;
    }
  }

  void Complete() {
    const Snapshot snap = Mark();
    const uint16_t r = OutputComplete(&handle_, 0x77);
    NoAllocationSince(snap, "OutputComplete");
    if (!Accepts(kComplete)) {
      Expect(r, OUTPUT_REFUSED, "OutputComplete out of sequence");
      return;
    }
    Expect(r, OUTPUT_OK, "OutputComplete");
    Commit(kComplete);
  }

  // OutputFlush and OutputFormFeed.
  template <typename Out, typename Call>
  void EndPage(int event, const char* name, Call call) {
    Out* const kUntouched = reinterpret_cast<Out*>(uintptr_t{0x5a5a5a50});
    Out* out = kUntouched;
    const Snapshot snap = Mark();
    const uint16_t r = call(&out);
    if (!Accepts(event)) {
      Expect(r, OUTPUT_REFUSED, name);
      if (out != kUntouched) Fail("a refused page end wrote its variable", step_);
      NoAllocationSince(snap, name);
      return;
    }
    retry_.reset();  // the host gives up the line and ends the page
    // The page this call ends: the open one, or in mode 1 at the job's end
    // the one whose last band a failed form feed left in the store.
    const bool jobEnd = model_.mode == 1 && event == kFlush;
    ModelPage* page = jobEnd ? OrphanPage(model_) : OpenPage(model_);
    if (out == kUntouched || out == nullptr) Fail("a page end handed back nothing", step_);
    const OutputList* list = nullptr;
    if constexpr (std::is_same_v<Out, OutputResult>) {
      list = inkband::HostOrder(out->list);
    } else {
      list = out;
    }
    if (page == nullptr) NoAllocationSince(snap, name);
    Commit(event);
    if (RefusedSince(snap)) {
      Expect(r, OUTPUT_NO_MEMORY, name);
      if (list == nullptr || inkband::HostOrder(list->count) != 0) {
        Fail("a failed page end listed bytes", step_);
      }
      if (page != nullptr) page->orphaned = true;
      return;
    }
    Expect(r, OUTPUT_OK, name);
    if (page == nullptr) {
      if (list == nullptr || inkband::HostOrder(list->count) != 0) {
        Fail("a page end without lines listed bytes", step_);
      }
      return;
    }
    Receive(model_, list, step_);
    page->orphaned = false;
    page->ended = true;
    page->deliveredBelow = kEverything;
  }

  void Flush() {
    EndPage<OutputList>(kFlush, "OutputFlush",
                        [&](OutputList** out) { return OutputFlush(&handle_, out); });
  }
  void FormFeed() {
    EndPage<OutputResult>(kFormFeed, "OutputFormFeed",
                          [&](OutputResult** out) { return OutputFormFeed(&handle_, out, 0x99); });
  }

  void Close() {
    if (model_.open && model_.setUp) {
      DropOrphans(model_);
      CheckStream(model_, step_);
    }
    const uint16_t r = OutputClose(&handle_);
    Expect(r, OUTPUT_OK, "OutputClose");
    if (handle_ != nullptr) Fail("close left the handle", step_);
    if (blocks::LiveBlocks() != 0) Fail("blocks alive after close", step_);
    if (blocks::BadReleases() != 0) Fail("a block released twice or never allocated", step_);
    model_ = Model{};
    retry_.reset();
  }

  // Calls whose output or input address is null: refused, nothing changes.
  void NullAddress() {
    const Snapshot snap = Mark();
    uint16_t r = 0;
    const char* name = "";
    const uint8_t which = in_.U8() % 9;
    switch (which) {
      case 0:
        r = OutputInitTwo(&handle_, nullptr, 410);
        name = "OutputInitTwo without settings";
        break;
      case 1:
        r = OutputInitPart(&handle_, nullptr);
        name = "OutputInitPart without settings";
        break;
      case 2: {
        OutputList* list = nullptr;
        r = OutputProduceTwo(&handle_, nullptr, &list);
        name = "OutputProduceTwo without a line";
        if (list != nullptr) Fail("a refused call wrote its list variable", step_);
        break;
      }
      case 3: {
        LineInput line{};
        r = OutputProduceTwo(&handle_, &line, nullptr);
        name = "OutputProduceTwo without a list variable";
        break;
      }
      case 4:
        r = OutputFlush(&handle_, nullptr);
        name = "OutputFlush without a list variable";
        break;
      case 5:
        r = OutputFormFeed(&handle_, nullptr, 0);
        name = "OutputFormFeed without a result variable";
        break;
      case 6:
        r = OutputInit(0, 0);
        name = "OutputInit";
        break;
      case 7:
        r = OutputProduceTwo(nullptr, nullptr, nullptr);
        name = "OutputProduceTwo without a handle";
        break;
      default: {
        Expect(OutputOpen(nullptr), OUTPUT_OPEN_FAILED, "OutputOpen without a handle variable");
        Expect(OutputClose(nullptr), OUTPUT_OK, "OutputClose without a handle variable");
        NoAllocationSince(snap, "OutputOpen without a handle variable");
        return;
      }
    }
    Expect(r, OUTPUT_REFUSED, name);
    NoAllocationSince(snap, name);
  }

  Reader& in_;
  Random rng_;
  OutputHandle handle_ = nullptr;
  Model model_;
  std::unique_ptr<HostLine> retry_;  // a line that failed for lack of memory
  long step_ = 0;
  int32_t lastSent_ = 0;
  int64_t pixelBudget_ = 600000;
  // INKBAND_FUZZ_TRACE set: every call and its result go to stderr.
  const bool trace_ = std::getenv("INKBAND_FUZZ_TRACE") != nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  Host host(in);
  host.Run();
  return 0;
}
