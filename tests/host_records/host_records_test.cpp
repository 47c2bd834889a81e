// The records that cross to the host, handled the way a host written against
// the byte layout handles them: fields written and read as little-endian
// bytes at fixed offsets, addresses one pointer wide (4 bytes on 32-bit
// targets), the OutputList's entries address unaligned at offset 2, on a
// big-endian machine as on a little-endian one. Nothing here reads a record
// through its C declaration except to hand the bytes to the library and to
// check that the declaration's fields hold those little-endian values
// (HostOrder), so a change of layout, padding or byte order shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "inkband/output.h"
#include "job/record_order.h"
#include "support/test_host.h"

namespace {

using inkband::HostOrder;

constexpr size_t kAddr = sizeof(void*);
constexpr size_t kChunkSize = kAddr + 2;
constexpr size_t kListSize = 2 + kAddr;
constexpr size_t kResultSize = 4 * kAddr;
constexpr size_t kPlaneLineSize = kAddr + 6;
constexpr size_t kLineInputSize = 4 + OUTPUT_MAX_PLANES * kPlaneLineSize;

#if UINTPTR_MAX == 0xffffffffu
// A 32-bit target is a real host of the library: its layouts are fixed.
static_assert(sizeof(OutputChunk) == 6 && sizeof(OutputList) == 6);
static_assert(sizeof(OutputResult) == 16 && sizeof(LineInput) == 74);
static_assert(offsetof(OutputChunk, length) == 4 && offsetof(OutputList, entries) == 2);
static_assert(offsetof(OutputResult, chunk) == 4 && offsetof(OutputResult, listBlock) == 8 &&
              offsetof(OutputResult, chunkBlock) == 12);
static_assert(offsetof(PlaneLine, width) == 4 && offsetof(PlaneLine, leftMargin) == 6 &&
              offsetof(PlaneLine, rightMargin) == 8 && offsetof(LineInput, planes) == 4);
#endif
static_assert(sizeof(OutputChunk) == kChunkSize && sizeof(OutputList) == kListSize &&
              sizeof(OutputResult) == kResultSize && sizeof(LineInput) == kLineInputSize &&
              sizeof(OutputParams) == OUTPUT_PARAMS_SIZE);

void PutLe(uint8_t* at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint64_t GetLe(const uint8_t* at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
  return value;
}
void PutAddr(uint8_t* at, const void* address) {
  PutLe(at, reinterpret_cast<uintptr_t>(address), kAddr);
}
const uint8_t* GetAddr(const uint8_t* at) {
  return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(GetLe(at, kAddr)));
}

// One field of a record: where it sits, how wide it is, and a value that
// differs in every byte from its neighbours' values.
struct Field {
  const char* name;
  size_t offset;
  size_t width;
  uint64_t value;
};

// Lays out the fields as bytes; every byte of the record must belong to
// exactly one field, so a table with a gap or an overlap fails here.
std::vector<uint8_t> HostBytes(const std::vector<Field>& fields, size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  std::vector<int> owners(size, 0);
  for (const Field& f : fields) {
    EXPECT_LE(f.offset + f.width, size) << f.name;
    if (f.offset + f.width > size) continue;
    PutLe(bytes.data() + f.offset, f.value, f.width);
    for (size_t i = 0; i < f.width; ++i) ++owners[f.offset + i];
  }
  for (size_t i = 0; i < size; ++i) EXPECT_EQ(owners[i], 1) << "byte " << i;
  return bytes;
}

uint64_t AddrValue(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// A field of a packed record, by value: the assertions take references,
// which must not bind to a field that may sit at any address.
template <typename T>
T Value(T field) {
  return field;
}

struct Buffers {
  uint8_t a[4] = {}, b[4] = {}, c[4] = {}, d[4] = {};
};

// Host bytes handed to the library as a record and read back field by field,
// then the record's own bytes compared with the host's: both directions of
// the same layout.
TEST(HostRecordLayout, EveryFieldAtItsHostOffset) {
  Buffers buf;
  {
    std::vector<Field> fields = {{"bytes", 0, kAddr, AddrValue(buf.a)},
                                 {"length", kAddr, 2, 0xbeef}};
    std::vector<uint8_t> host = HostBytes(fields, sizeof(OutputChunk));
    OutputChunk chunk;
    std::memcpy(&chunk, host.data(), sizeof chunk);
    EXPECT_EQ(HostOrder(Value(chunk.bytes)), buf.a);
    EXPECT_EQ(HostOrder(Value(chunk.length)), 0xbeef);
    OutputChunk made{HostOrder(buf.a), HostOrder(uint16_t{0xbeef})};
    EXPECT_EQ(std::memcmp(&made, host.data(), host.size()), 0);
  }
  {
    std::vector<Field> fields = {{"count", 0, 2, 0x1234}, {"entries", 2, kAddr, AddrValue(buf.b)}};
    std::vector<uint8_t> host = HostBytes(fields, sizeof(OutputList));
    OutputList list;
    std::memcpy(&list, host.data(), sizeof list);
    EXPECT_EQ(HostOrder(Value(list.count)), 0x1234);
    EXPECT_EQ(HostOrder(Value(list.entries)), reinterpret_cast<OutputChunk*>(buf.b));
    OutputList made{HostOrder(uint16_t{0x1234}), HostOrder(reinterpret_cast<OutputChunk*>(buf.b))};
    EXPECT_EQ(std::memcmp(&made, host.data(), host.size()), 0);
  }
  {
    std::vector<Field> fields = {{"list", 0, kAddr, AddrValue(buf.a)},
                                 {"chunk", kAddr, kAddr, AddrValue(buf.b)},
                                 {"listBlock", 2 * kAddr, kAddr, AddrValue(buf.c)},
                                 {"chunkBlock", 3 * kAddr, kAddr, AddrValue(buf.d)}};
    std::vector<uint8_t> host = HostBytes(fields, sizeof(OutputResult));
    OutputResult result;
    std::memcpy(&result, host.data(), sizeof result);
    EXPECT_EQ(static_cast<void*>(HostOrder(Value(result.list))), buf.a);
    EXPECT_EQ(static_cast<void*>(HostOrder(Value(result.chunk))), buf.b);
    EXPECT_EQ(HostOrder(Value(result.listBlock)), buf.c);
    EXPECT_EQ(HostOrder(Value(result.chunkBlock)), buf.d);
  }
  {
    std::vector<Field> fields = {{"lineNumber", 0, 4, 0x89abcdef}};
    const uint8_t* planes[OUTPUT_MAX_PLANES] = {buf.a,   nullptr, buf.b, buf.c,
                                                nullptr, buf.d,   buf.a};
    for (size_t p = 0; p < OUTPUT_MAX_PLANES; ++p) {
      const size_t at = 4 + p * kPlaneLineSize;
      fields.push_back({"data", at, kAddr, AddrValue(planes[p])});
      fields.push_back({"width", at + kAddr, 2, 0x7f00u + p});
      fields.push_back({"leftMargin", at + kAddr + 2, 2, 0x0110u + p});
      fields.push_back({"rightMargin", at + kAddr + 4, 2, 0xff80u + p});  // negative
    }
    std::vector<uint8_t> host = HostBytes(fields, sizeof(LineInput));
    LineInput line;
    std::memcpy(&line, host.data(), sizeof line);
    EXPECT_EQ(HostOrder(Value(line.lineNumber)), static_cast<int32_t>(0x89abcdefu));
    for (size_t p = 0; p < OUTPUT_MAX_PLANES; ++p) {
      SCOPED_TRACE("plane " + std::to_string(p));
      EXPECT_EQ(HostOrder(Value(line.planes[p].data)), planes[p]);
      EXPECT_EQ(HostOrder(Value(line.planes[p].width)), static_cast<int16_t>(0x7f00 + p));
      EXPECT_EQ(HostOrder(Value(line.planes[p].leftMargin)), static_cast<int16_t>(0x0110 + p));
      EXPECT_EQ(HostOrder(Value(line.planes[p].rightMargin)), static_cast<int16_t>(0xff80 + p));
    }
  }
  {
    // The interpreted settings fields; the bytes between them are carried.
    std::vector<uint8_t> host(OUTPUT_PARAMS_SIZE);
    for (size_t i = 0; i < host.size(); ++i) host[i] = static_cast<uint8_t>(i * 7 + 1);
    OutputParams params;
    std::memcpy(&params, host.data(), sizeof params);
    const struct {
      const char* name;
      size_t offset;
      int16_t value;
    } interpreted[] = {
        {"hostField", 0, HostOrder(params.hostField)},
        {"mediaCode", 2, HostOrder(params.mediaCode)},
        {"greyMode", 16, HostOrder(params.greyMode)},
        {"bandResolution", 22, HostOrder(params.bandResolution)},
        {"sequenceMode", 26, HostOrder(params.sequenceMode)},
        {"qualityCode", 94, HostOrder(params.qualityCode)},
        {"fourPlaneOverride", 108, HostOrder(params.fourPlaneOverride)},
        {"rCommandMode", 160, HostOrder(params.rCommandMode)},
    };
    for (const auto& f : interpreted) {
      EXPECT_EQ(static_cast<uint16_t>(f.value), GetLe(host.data() + f.offset, 2)) << f.name;
    }
  }
}

// A settings record as a host composes it: 190 bytes, the fields it means
// written at their offsets, everything else zero.
std::vector<uint8_t> Settings(int16_t mediaCode, int16_t greyMode, int16_t qualityCode,
                              int16_t sequenceMode) {
  std::vector<uint8_t> bytes(OUTPUT_PARAMS_SIZE, 0);
  inkband::testing::SetRecordField(bytes, inkband::testing::kMediaCodeField, mediaCode);
  inkband::testing::SetRecordField(bytes, inkband::testing::kGreyModeField, greyMode);
  inkband::testing::SetRecordField(bytes, inkband::testing::kSequenceModeField, sequenceMode);
  inkband::testing::SetRecordField(bytes, inkband::testing::kQualityCodeField, qualityCode);
  return bytes;
}

// A one-plane LineInput composed as host bytes; the other planes are blank
// (data 0).
LineInput OnePlaneLine(int32_t lineNumber, const uint8_t* pixels, int16_t width) {
  uint8_t bytes[kLineInputSize] = {};
  PutLe(bytes, static_cast<uint32_t>(lineNumber), 4);
  PutAddr(bytes + 4, pixels);
  PutLe(bytes + 4 + kAddr, static_cast<uint16_t>(width), 2);
  LineInput line;
  std::memcpy(&line, bytes, sizeof line);
  return line;
}

// The stream that an OutputList describes, read through its bytes: count at
// 0, the entries address at 2, then one (address, length) chunk every
// kChunkSize bytes.
std::vector<uint8_t> StreamOfList(const void* list) {
  uint8_t head[kListSize];
  std::memcpy(head, list, sizeof head);
  const size_t count = static_cast<size_t>(GetLe(head, 2));
  const uint8_t* entries = GetAddr(head + 2);
  std::vector<uint8_t> stream;
  for (size_t i = 0; i < count; ++i) {
    uint8_t chunk[kChunkSize];
    std::memcpy(chunk, entries + i * kChunkSize, sizeof chunk);
    const uint8_t* bytes = GetAddr(chunk);
    const size_t length = static_cast<size_t>(GetLe(chunk + kAddr, 2));
    EXPECT_NE(bytes, nullptr) << "chunk " << i;
    EXPECT_GT(length, 0u) << "chunk " << i;
    if (bytes != nullptr) stream.insert(stream.end(), bytes, bytes + length);
  }
  return stream;
}

// The letters of the commands of a stream, in order; "!" marks bytes that
// are not a whole ESC ( command.
std::string CommandLetters(const std::vector<uint8_t>& s) {
  std::string letters;
  size_t at = 0;
  while (at < s.size()) {
    if (s.size() - at < 5 || s[at] != 0x1b || s[at + 1] != 0x28) return letters + "!";
    const size_t body = static_cast<size_t>(GetLe(&s[at + 3], 2));
    if (s.size() - at - 5 < body) return letters + "!";
    letters += static_cast<char>(s[at + 2]);
    at += 5 + body;
  }
  return letters;
}

struct PageCase {
  const char* name;
  int16_t sequenceMode;
  int lines;
  // Command letters of the page: the first line's call, the call that
  // completes the first band, and the page's end.
  const char* firstCall;
  const char* bandCall;
  const char* pageEnd;
};

class HostRecordJob : public ::testing::TestWithParam<PageCase> {};

// A one-plane page in either mode, every record crossing as host bytes: the
// model code in a slot whose high half is set, a settings record and lines
// composed as bytes, each output list and the form-feed result read through
// their bytes.
TEST_P(HostRecordJob, PageCrossesAsHostBytes) {
  const PageCase& c = GetParam();
  // Model 410, media code 7, quality code 15, grey: one plane of 1 bit.
  const std::vector<uint8_t> settings = Settings(7, 1, 15, c.sequenceMode);
  uint8_t pixels[8];
  for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = static_cast<uint8_t>(0x81 + 0x11 * i);

  OutputHandle handle = nullptr;
  ASSERT_EQ(OutputOpen(&handle), OUTPUT_VERSION);
  ASSERT_NE(handle, nullptr);
  const int32_t modelSlot = static_cast<int32_t>(0x5a5a0000u | 410u);
  ASSERT_EQ(OutputInitTwo(&handle, settings.data(), modelSlot), OUTPUT_OK);
  ASSERT_EQ(OutputInitPart(&handle, settings.data()), OUTPUT_OK);

  std::string letters[3];
  for (int n = 0; n < c.lines; ++n) {
    const LineInput line = OnePlaneLine(n, pixels, 64);
    OutputList* list = nullptr;
    ASSERT_EQ(OutputProduceTwo(&handle, &line, &list), OUTPUT_OK) << "line " << n;
    ASSERT_NE(list, nullptr);
    const std::string got = CommandLetters(StreamOfList(list));
    if (n == 0) letters[0] = got;
    if (!got.empty() && n > 0) letters[1] += got;
    ASSERT_EQ(OutputComplete(&handle, 0), OUTPUT_OK);
  }

  if (c.sequenceMode == 1) {
    OutputResult* result = nullptr;
    ASSERT_EQ(OutputFormFeed(&handle, &result, 0), OUTPUT_OK);
    ASSERT_NE(result, nullptr);
    uint8_t bytes[kResultSize];
    std::memcpy(bytes, result, sizeof bytes);
    const uint8_t* list = GetAddr(bytes);
    const uint8_t* chunk = GetAddr(bytes + kAddr);
    EXPECT_EQ(list, GetAddr(bytes + 2 * kAddr)) << "list is listBlock";
    EXPECT_EQ(chunk, GetAddr(bytes + 3 * kAddr)) << "chunk is chunkBlock";
    ASSERT_NE(list, nullptr);
    ASSERT_NE(chunk, nullptr);
    const std::vector<uint8_t> spare(chunk, chunk + kChunkSize);
    EXPECT_EQ(spare, std::vector<uint8_t>(kChunkSize, 0)) << "the spare chunk stays zero";
    letters[2] = CommandLetters(StreamOfList(list));
    ASSERT_EQ(OutputComplete(&handle, 0), OUTPUT_OK);
  }
  OutputList* list = nullptr;
  ASSERT_EQ(OutputFlush(&handle, &list), OUTPUT_OK);
  ASSERT_NE(list, nullptr);
  const std::string flushed = CommandLetters(StreamOfList(list));
  if (c.sequenceMode == 1) {
    EXPECT_EQ(flushed, "") << "the job's end after the form feed";
  } else {
    letters[2] = flushed;
  }
  ASSERT_EQ(OutputComplete(&handle, 0), OUTPUT_OK);
  EXPECT_EQ(OutputClose(&handle), OUTPUT_OK);
  EXPECT_EQ(handle, nullptr);

  EXPECT_EQ(letters[0], c.firstCall);
  EXPECT_EQ(letters[1], c.bandCall);
  EXPECT_EQ(letters[2], c.pageEnd);
}

// Mode 0 has 16-line bands, mode 1 8-line bands; each page ends inside its
// second band, so the page's end writes that band.
INSTANTIATE_TEST_SUITE_P(Modes, HostRecordJob,
                         ::testing::Values(PageCase{"flush", 0, 20, "IJr", "LF", "F"},
                                           PageCase{"formfeed", 1, 12, "IJr", "LF", "F"}),
                         [](const ::testing::TestParamInfo<PageCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
