// Separation, error diffusion and packing of a page's rows. The caller's
// thread separates each row once into its inks; the planes are then split
// into groups that each run on a thread of their own: the planes of a row
// are independent once separated, and each plane's rows must go in order
// (the error runs down the page), so one thread per group of planes keeps
// every plane's dots exactly those of a single thread.
//
//   caller --Submit: separate--> ring of kRingRows rows of coverage -->
//   workers (one per group: diffuse, pack its planes) --> Oldest()/Pop()
//   in row order
//
// The ring bounds the memory and the rows in flight; the caller (the print
// pipeline, which feeds the library) takes the rows back in order. With one
// thread no worker is started: Submit does the work itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "image/raster_image.h"
#include "inkband/output.h"
#include "print/error_diffusion.h"
#include "print/host_vector_path.h"
#include "print/ink_separation.h"
#include "print/job_settings.h"

namespace inkband::host {

// One row: the coverage of each plane that can take ink (the submitted row
// separated), then each plane's packed line and whether it has ink.
struct HalftonedRow {
  std::vector<uint8_t> coverage[OUTPUT_MAX_PLANES];
  std::vector<uint8_t> packed[OUTPUT_MAX_PLANES];
  bool inked[OUTPUT_MAX_PLANES] = {};
};

class HalftonePool {
 public:
  static constexpr int kRingRows = 256;
  // Rows handed to the workers at a time, and waited for at a time: waking
  // a thread costs more than halftoning a row's plane, so neither side is
  // woken for every row.
  static constexpr int kBatchRows = 32;

  // threads >= 1: how many groups the used planes are split into (at most
  // one per used plane). The separator must outlive the pool.
  HalftonePool(const JobLayout& layout, const InkSeparator& separator, int threads,
               HostVectorPath path = BestHostVectorPath());
  ~HalftonePool();
  HalftonePool(const HalftonePool&) = delete;
  HalftonePool& operator=(const HalftonePool&) = delete;

  int threads() const noexcept { return static_cast<int>(groups_.size()); }

  // Starts a page: every row taken back first (pending() == 0).
  void StartPage(int width, PixelFormat format);

  // Rows submitted and not yet popped; Submit needs pending() < kRingRows.
  int pending() const noexcept { return static_cast<int>(submitted_ - popped_); }
  void Submit(const uint8_t* row);

  // Whether the oldest pending row is done (never blocks).
  bool OldestReady() const noexcept;
  // The oldest pending row, waiting until every group is done with it.
  const HalftonedRow& Oldest();
  void Pop() noexcept { ++popped_; }

 private:
  // The planes of one group with their scratch memory and diffusion state.
  struct Group {
    std::vector<int> planes;
    std::vector<uint8_t> levels[OUTPUT_MAX_PLANES];
    ErrorDiffusion diffusion[OUTPUT_MAX_PLANES];
    // Rows of the job this group has finished; on its own cache line, as
    // the caller polls it.
    alignas(64) std::atomic<int64_t> done{0};
  };

  void Separate(const uint8_t* row, HalftonedRow& out);
  void Halftone(Group& group, HalftonedRow& row);
  void Work(Group& group);
  void Publish();
  HalftonedRow& Slot(int64_t row) noexcept { return ring_[static_cast<size_t>(row % kRingRows)]; }

  static constexpr int64_t kStop = -1;

  const JobLayout layout_;
  const InkSeparator& separator_;
  const HostVectorPath path_;
  int width_ = 0;
  PixelFormat format_ = PixelFormat::kGrey;
  std::vector<std::unique_ptr<Group>> groups_;
  // Where separation writes the planes that take no ink (the caller's alone).
  std::vector<uint8_t> unused_[OUTPUT_MAX_PLANES];
  std::vector<HalftonedRow> ring_;
  int64_t submitted_ = 0;  // the caller's count, published through published_
  int64_t popped_ = 0;
  int64_t publishedRows_ = 0;                      // the caller's copy of published_
  alignas(64) std::atomic<int64_t> published_{0};  // rows workers may take; kStop to end
  std::vector<std::thread> workers_;
};

// The default thread count: the machine's cores, at most the planes that
// can take ink.
int DefaultHalftoneThreads(const JobLayout& layout, const InkSeparator& separator) noexcept;

// The most halftoning threads a program may be asked for.
inline constexpr int kMaxHalftoneThreads = 256;

// A thread count as a person writes it in an option or the environment:
// a whole number from 1 to kMaxHalftoneThreads, nothing around it; nothing
// for any other text (or none).
std::optional<int> HalftoneThreadsFromText(const char* text) noexcept;

}  // namespace inkband::host
