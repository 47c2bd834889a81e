// The test host of the ten calls: settings records, plane lines, and a job
// (TestJob) driven through the exported calls as a host drives it. It opens
// and sets up a context, hands over lines and ends pages, and collects every
// byte the library hands back, acknowledging each list. The scripted jobs of
// the reliability tests (scripted_job.h) and the C sample host (sample_job.h)
// build on the same records; the print pipeline's host is pipeline_host.h.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "inkband/output.h"
#include "job/record_order.h"

namespace inkband::testing {

using Bytes = std::vector<uint8_t>;

// A case's name made fit to name a parameterised test: every character that
// is not a letter or a digit becomes '_'.
inline std::string TestName(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Byte offsets of the settings record's interpreted fields (little-endian
// 16-bit values), for tests that write a raw record.
inline constexpr int kMediaCodeField = 2;
inline constexpr int kGreyModeField = 16;
inline constexpr int kBandResolutionField = 22;
inline constexpr int kSequenceModeField = 26;
inline constexpr int kQualityCodeField = 94;
inline constexpr int kFourPlaneOverrideField = 108;
inline constexpr int kRCommandModeField = 160;

inline void SetRecordField(std::vector<uint8_t>& record, int offset, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  record[static_cast<size_t>(offset)] = static_cast<uint8_t>(bits & 0xff);
  record[static_cast<size_t>(offset) + 1] = static_cast<uint8_t>(bits >> 8);
}
inline int16_t RecordField(const std::vector<uint8_t>& record, int offset) {
  return static_cast<int16_t>(record[static_cast<size_t>(offset)] |
                              record[static_cast<size_t>(offset) + 1] << 8);
}

// Settings record with the interpreted fields set.
struct JobSettings {
  int16_t modelCode = 410;
  int16_t mediaCode = 7;
  int16_t greyMode = 1;
  int16_t qualityCode = 15;
  int16_t bandResolution = 600;
  int16_t sequenceMode = 0;
  int16_t rCommandMode = 0;

  OutputParams Record() const {
    OutputParams p;
    std::memset(&p, 0, sizeof(p));
    p.mediaCode = HostOrder(mediaCode);
    p.greyMode = HostOrder(greyMode);
    p.qualityCode = HostOrder(qualityCode);
    p.bandResolution = HostOrder(bandResolution);
    p.sequenceMode = HostOrder(sequenceMode);
    p.rCommandMode = HostOrder(rCommandMode);
    return p;
  }
};

// One plane, 1 bit per pixel.
inline JobSettings OnePlane() { return JobSettings{}; }
// Four planes of 1 bit, unpacked.
inline JobSettings FourMonoPlanes() { return JobSettings{410, 7, 0, 15}; }
// Seven planes of 4 bits: six-level planes 0-3 and 6, unpacked planes 4 and 5.
inline JobSettings SevenPlanes() { return JobSettings{410, 26, 0, 0}; }
// Six five-level planes.
inline JobSettings FiveLevelPlanes() { return JobSettings{410, 29, 0, 15}; }
// Six planes: six-level except the unpacked 9-level plane 3.
inline JobSettings SixPlanes() { return JobSettings{410, 7, 0, 0}; }

// The records' fields as the machine reads them (they are little-endian on
// every machine, job/record_order.h).
inline uint16_t ListCount(const OutputList* list) { return HostOrder(list->count); }
inline const OutputChunk* ListEntries(const OutputList* list) { return HostOrder(list->entries); }
inline OutputList* ResultList(const OutputResult* result) { return HostOrder(result->list); }

// The bytes of every buffer of a list, in order.
inline Bytes ListBytes(const OutputList* list) {
  Bytes out;
  for (uint16_t i = 0; i < ListCount(list); ++i) {
    const OutputChunk& chunk = ListEntries(list)[i];
    const uint8_t* bytes = HostOrder(chunk.bytes);
    out.insert(out.end(), bytes, bytes + HostOrder(chunk.length));
  }
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Equality of two streams, reported as the first offset where they differ.
inline ::testing::AssertionResult SameStream(const Bytes& got, const Bytes& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure() << "streams of " << got.size() << " and " << want.size()
                                       << " bytes differ from offset " << at;
}

inline Bytes Repeat(uint8_t byte, size_t n) { return Bytes(n, byte); }

// A line in which plane i shows planes[i] (an empty vector: blank), each with
// the given width in pixels and no margins unless set afterwards.
struct Line {
  int32_t number = 0;
  std::vector<Bytes> planes;
  std::vector<int16_t> width, left, right;

  Line(int32_t n, std::vector<Bytes> data, int16_t pixelsPerByte) : number(n), planes(data) {
    for (const Bytes& b : planes) {
      width.push_back(static_cast<int16_t>(b.size() * static_cast<size_t>(pixelsPerByte)));
      left.push_back(0);
      right.push_back(0);
    }
  }

  LineInput Input() const {
    LineInput in;
    std::memset(&in, 0, sizeof(in));
    in.lineNumber = HostOrder(number);
    for (size_t i = 0; i < planes.size() && i < OUTPUT_MAX_PLANES; ++i) {
      in.planes[i].data = HostOrder(planes[i].empty() ? nullptr : planes[i].data());
      in.planes[i].width = HostOrder(width[i]);
      in.planes[i].leftMargin = HostOrder(left[i]);
      in.planes[i].rightMargin = HostOrder(right[i]);
    }
    return in;
  }
};

class TestJob {
 public:
  explicit TestJob(const JobSettings& settings) : settings_(settings) {
    const OutputParams record = settings.Record();
    record_.assign(reinterpret_cast<const uint8_t*>(&record),
                   reinterpret_cast<const uint8_t*>(&record) + sizeof record);
    OpenAndSetUp(settings.modelCode);
  }
  // A job from a raw settings record (OUTPUT_PARAMS_SIZE bytes), whatever
  // its fields hold; the sequence-mode field says how pages end.
  TestJob(std::vector<uint8_t> record, int32_t modelCode) : record_(std::move(record)) {
    settings_.sequenceMode = RecordField(record_, kSequenceModeField);
    OpenAndSetUp(modelCode);
  }
  ~TestJob() { OutputClose(&handle_); }
  TestJob(const TestJob&) = delete;
  TestJob& operator=(const TestJob&) = delete;

  bool Ready() const { return openStatus_ == OUTPUT_VERSION && setUpStatus_ == OUTPUT_OK; }
  uint16_t SetUpStatus() const { return setUpStatus_; }
  OutputHandle* Handle() { return &handle_; }
  OutputContext* Context() { return handle_; }

  uint16_t StartPage() { return OutputInitPart(&handle_, record_.data()); }
  uint16_t StartPage(const JobSettings& page) {
    const OutputParams record = page.Record();
    return OutputInitPart(&handle_, &record);
  }

  // Hands over one line; on success appends its output to the stream,
  // remembers the list and acknowledges it.
  uint16_t Send(const LineInput& line) {
    OutputList* list = nullptr;
    const uint16_t status = OutputProduceTwo(&handle_, &line, &list);
    if (status == OUTPUT_OK) Take(list);
    return status;
  }
  uint16_t Send(const Line& line) { return Send(line.Input()); }

  // Ends the page with OutputFlush (mode 0) or OutputFormFeed (mode 1).
  uint16_t EndPage() {
    uint16_t status;
    if (settings_.sequenceMode == 1) {
      OutputResult* result = nullptr;
      status = OutputFormFeed(&handle_, &result, 0);
      if (result != nullptr) Take(ResultList(result));
    } else {
      OutputList* list = nullptr;
      status = OutputFlush(&handle_, &list);
      if (list != nullptr) Take(list);
    }
    return status;
  }
  // Mode 1: ends the job.
  uint16_t EndJob() {
    OutputList* list = nullptr;
    const uint16_t status = OutputFlush(&handle_, &list);
    if (list != nullptr) Take(list);
    return status;
  }

  const Bytes& Stream() const { return stream_; }
  const Bytes& LastOutput() const { return last_; }
  uint16_t LastCount() const { return lastCount_; }
  void ClearStream() { stream_.clear(); }

 private:
  void OpenAndSetUp(int32_t modelCode) {
    openStatus_ = OutputOpen(&handle_);
    if (openStatus_ != OUTPUT_VERSION) return;
    setUpStatus_ = OutputInitTwo(&handle_, record_.data(), modelCode);
  }

  void Take(const OutputList* list) {
    last_ = ListBytes(list);
    lastCount_ = ListCount(list);
    stream_.insert(stream_.end(), last_.begin(), last_.end());
    OutputComplete(&handle_, 0);
  }

  JobSettings settings_;
  std::vector<uint8_t> record_;
  OutputHandle handle_ = nullptr;
  uint16_t openStatus_ = 0;
  uint16_t setUpStatus_ = 0;
  Bytes stream_;
  Bytes last_;
  uint16_t lastCount_ = 0;
};

}  // namespace inkband::testing
