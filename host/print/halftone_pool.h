// Separation, error diffusion and packing of a page's rows, on threads.
//
// The work of a page comes in two kinds of task: separating a batch of rows
// into their inks (rows are independent: any thread, any order), and
// diffusing and packing the next rows of one plane (each plane's rows must go
// in order, as the error runs down the page, so one thread at a time holds a
// plane). Each worker has home planes, a share of the planes split evenly;
// it takes the next rows of one of them (the one furthest behind) when they
// are separated, else a batch to separate, else the next rows of the plane
// furthest behind that no one holds. So a heavy plane keeps its thread busy
// while the others separate and take the other planes in turn, with fewer
// threads than planes too, and a worker the system holds back delays only
// the rows it holds. Whoever diffuses a plane's row, its dots are those of
// one thread.
//
//   caller --Submit: copy--> ring of kRingRows rows --> workers: separate a
//   batch | diffuse and pack a plane's rows --> Oldest()/Pop() in row order
//
// The ring bounds the memory and the rows in flight; the caller (the print
// pipeline, which feeds the library) takes the rows back in order. With one
// thread no worker is started: Submit separates and halftones the row itself.
#pragma once

#include <array>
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

// One row: the submitted pixels (when workers separate them), the coverage
// of each plane that can take ink, then each plane's packed line and whether
// it has ink.
struct HalftonedRow {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> coverage[OUTPUT_MAX_PLANES];
  std::vector<uint8_t> packed[OUTPUT_MAX_PLANES];
  bool inked[OUTPUT_MAX_PLANES] = {};
};

class HalftonePool {
 public:
  static constexpr int kRingRows = 256;
  // Rows handed to the workers at a time, separated at a time and diffused
  // at a time by whoever holds a plane: waking a thread or moving a task
  // costs more than halftoning a row's plane.
  static constexpr int kBatchRows = 32;

  // threads >= 1: how many workers (at most one per used plane). The
  // separator must outlive the pool.
  HalftonePool(const JobLayout& layout, const InkSeparator& separator, int threads,
               HostVectorPath path = BestHostVectorPath());
  ~HalftonePool();
  HalftonePool(const HalftonePool&) = delete;
  HalftonePool& operator=(const HalftonePool&) = delete;

  int threads() const noexcept { return threads_; }

  // Starts a page: every row taken back first (pending() == 0).
  void StartPage(int width, PixelFormat format);

  // Rows submitted and not yet popped; Submit needs pending() < kRingRows.
  int pending() const noexcept { return static_cast<int>(submitted_ - popped_); }
  void Submit(const uint8_t* row);

  // Whether the oldest pending row is done (never blocks).
  bool OldestReady() const noexcept;
  // The oldest pending row, waiting until every plane is done with it.
  const HalftonedRow& Oldest();
  void Pop() noexcept { ++popped_; }

 private:
  // One used plane: its diffusion state and scratch memory, which only the
  // thread holding the plane touches.
  struct Plane {
    int index = 0;  // in the layout
    ErrorDiffusion diffusion;
    std::vector<uint8_t> levels;
    std::atomic<bool> held{false};
    // Rows of the job this plane has finished; the caller polls it.
    alignas(64) std::atomic<int64_t> done{0};
  };
  // A row's slot: the job row it was last separated for.
  struct alignas(64) SlotState {
    std::atomic<int64_t> separated{-1};
  };

  void Separate(const uint8_t* row, HalftonedRow& out, int worker);
  // Diffuses and packs one row of the given planes (together, where they
  // share a loop).
  void Halftone(Plane* const* planes, int count, HalftonedRow& row);
  void Work(int worker);
  // Whether plane's next row is published and separated.
  bool Ready(const Plane& plane) const noexcept;
  // Takes the ready plane among candidates that no one holds with the
  // fewest rows done, runs up to a batch of its rows and lets it go. False
  // when there was none.
  bool RunPlane(Plane* const* candidates, int count);
  // Claims and separates the next batch of published rows. False when none.
  bool RunSeparation(int worker);
  void Wake() noexcept;
  void Publish();
  HalftonedRow& Slot(int64_t row) noexcept { return ring_[static_cast<size_t>(row % kRingRows)]; }

  const JobLayout layout_;
  const InkSeparator& separator_;
  const HostVectorPath path_;
  int threads_ = 1;
  int width_ = 0;
  PixelFormat format_ = PixelFormat::kGrey;
  std::vector<std::unique_ptr<Plane>> planes_;
  // Each worker's home planes.
  std::vector<std::vector<Plane*>> home_;
  // Where separation writes the planes that take no ink, for each thread
  // that separates (the caller with one thread, else each worker).
  std::vector<std::array<std::vector<uint8_t>, OUTPUT_MAX_PLANES>> unused_;
  std::vector<HalftonedRow> ring_;
  std::unique_ptr<SlotState[]> slots_;
  int64_t submitted_ = 0;  // the caller's count, published through published_
  int64_t popped_ = 0;
  int64_t publishedRows_ = 0;                       // the caller's copy of published_
  alignas(64) std::atomic<int64_t> published_{0};   // rows workers may take
  alignas(64) std::atomic<int64_t> separating_{0};  // rows claimed for separation
  // Bumped whenever work may have appeared; idle workers wait on it.
  alignas(64) std::atomic<uint32_t> events_{0};
  std::atomic<bool> stop_{false};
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
