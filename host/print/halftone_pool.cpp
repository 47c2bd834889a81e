#include "print/halftone_pool.h"

#include <algorithm>
#include <cstdint>

#include "print/black_white_rows.h"
#include "print/inked_bytes.h"
#include "print/pixel_packing.h"

namespace inkband::host {

namespace {

std::vector<int> UsedPlanes(const JobLayout& layout, const InkSeparator& separator) {
  std::vector<int> planes;
  for (int p = 0; p < layout.planeCount; ++p) {
    if (separator.PlaneUsed(p)) planes.push_back(p);
  }
  return planes;
}

}  // namespace

int DefaultHalftoneThreads(const JobLayout& layout, const InkSeparator& separator) noexcept {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int planes = static_cast<int>(UsedPlanes(layout, separator).size());
  return std::clamp(std::min(cores, planes), 1, OUTPUT_MAX_PLANES);
}

std::optional<int> HalftoneThreadsFromText(const char* text) noexcept {
  if (text == nullptr || *text == '\0') return std::nullopt;
  int value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    value = value * 10 + (*c - '0');
    if (value > kMaxHalftoneThreads) return std::nullopt;
  }
  if (value < 1) return std::nullopt;
  return value;
}

HalftonePool::HalftonePool(const JobLayout& layout, const InkSeparator& separator, int threads,
                           HostVectorPath path)
    : layout_(layout),
      separator_(separator),
      path_(path),
      ring_(kRingRows),
      slots_(std::make_unique<SlotState[]>(kRingRows)) {
  for (int p : UsedPlanes(layout, separator)) {
    planes_.push_back(std::make_unique<Plane>());
    planes_.back()->index = p;
  }
  const size_t used = planes_.size();
  threads_ = std::clamp(threads, 1, std::max(1, static_cast<int>(used)));
  // Home planes: consecutive planes, the shares differing by at most one.
  const size_t workers = static_cast<size_t>(threads_);
  for (size_t w = 0; w < workers; ++w) {
    home_.emplace_back();
    for (size_t i = used * w / workers; i < used * (w + 1) / workers; ++i) {
      home_.back().push_back(planes_[i].get());
    }
  }
  unused_.resize(workers);
  if (threads_ > 1) {
    workers_.reserve(workers);
    try {
      for (int w = 0; w < threads_; ++w) workers_.emplace_back([this, w] { Work(w); });
    } catch (...) {
      stop_.store(true, std::memory_order_release);
      Wake();
      for (std::thread& t : workers_) t.join();
      throw;
    }
  }
}

HalftonePool::~HalftonePool() {
  stop_.store(true, std::memory_order_release);
  Wake();
  for (std::thread& t : workers_) t.join();
}

void HalftonePool::StartPage(int width, PixelFormat format) {
  // No row is in flight: the workers wait for the next one and touch none
  // of what is set up here until it is published.
  width_ = width;
  format_ = format;
  const size_t pixels = static_cast<size_t>(width);
  const size_t bytes = static_cast<size_t>(PackedBytes(width, layout_.bitsPerPixel));
  const size_t copied = workers_.empty() ? 0 : pixels * static_cast<size_t>(Channels(format));
  for (HalftonedRow& row : ring_) {
    row.pixels.assign(copied, 0);
    for (int p = 0; p < layout_.planeCount; ++p) {
      row.coverage[p].assign(separator_.PlaneUsed(p) ? pixels : 0, 0);
      row.packed[p].assign(bytes, 0);
    }
  }
  for (auto& unused : unused_) {
    for (int p = 0; p < layout_.planeCount; ++p) {
      unused[static_cast<size_t>(p)].assign(separator_.PlaneUsed(p) ? 0 : pixels, 0);
    }
  }
  for (auto& plane : planes_) {
    plane->levels.assign(pixels, 0);
    plane->diffusion.Start(width, layout_.planes[static_cast<size_t>(plane->index)].levels);
  }
}

void HalftonePool::Separate(const uint8_t* row, HalftonedRow& out, int worker) {
  uint8_t* coverage[OUTPUT_MAX_PLANES] = {};
  auto& unused = unused_[static_cast<size_t>(worker)];
  for (int p = 0; p < layout_.planeCount; ++p) {
    coverage[p] =
        separator_.PlaneUsed(p) ? out.coverage[p].data() : unused[static_cast<size_t>(p)].data();
  }
  separator_.Separate(row, format_, width_, coverage, path_);
}

void HalftonePool::Halftone(Plane* const* planes, int count, HalftonedRow& out) {
  // Black-and-white rows of 1-bit planes go straight from coverage to bits;
  // the other planes' rows are diffused together.
  ErrorDiffusion* diffuse[OUTPUT_MAX_PLANES] = {};
  const uint8_t* from[OUTPUT_MAX_PLANES] = {};
  uint8_t* levels[OUTPUT_MAX_PLANES] = {};
  int indices[OUTPUT_MAX_PLANES] = {};
  int diffused = 0;
  for (int i = 0; i < count; ++i) {
    Plane& plane = *planes[i];
    const uint8_t* coverage = out.coverage[plane.index].data();
    if (layout_.bitsPerPixel == 1 && plane.diffusion.TakeBlackAndWhiteRow(coverage)) {
      PackBlackAndWhite(coverage, width_, out.packed[plane.index].data(), path_);
      continue;
    }
    diffuse[diffused] = &plane.diffusion;
    from[diffused] = coverage;
    levels[diffused] = plane.levels.data();
    indices[diffused++] = plane.index;
  }
  ErrorDiffusion::Rows(diffuse, from, levels, diffused);
  for (int i = 0; i < diffused; ++i) {
    PackPixels(levels[i], width_, layout_.bitsPerPixel, out.packed[indices[i]].data(), path_);
  }
  for (int i = 0; i < count; ++i) {
    const int p = planes[i]->index;
    out.inked[p] = AnyInked(out.packed[p].data(), out.packed[p].size(), path_);
  }
}

void HalftonePool::Submit(const uint8_t* row) {
  HalftonedRow& slot = Slot(submitted_);
  if (workers_.empty()) {
    Separate(row, slot, 0);
    Plane* all[OUTPUT_MAX_PLANES] = {};
    for (size_t i = 0; i < planes_.size(); ++i) all[i] = planes_[i].get();
    Halftone(all, static_cast<int>(planes_.size()), slot);
    ++submitted_;
    for (auto& plane : planes_) plane->done.store(submitted_, std::memory_order_relaxed);
    return;
  }
  // The row is only valid during this call, and workers separate it later.
  std::copy(row, row + slot.pixels.size(), slot.pixels.begin());
  ++submitted_;
  if (submitted_ - publishedRows_ >= kBatchRows) Publish();
}

void HalftonePool::Wake() noexcept {
  events_.fetch_add(1, std::memory_order_release);
  events_.notify_all();
}

void HalftonePool::Publish() {
  publishedRows_ = submitted_;
  published_.store(submitted_, std::memory_order_release);
  Wake();
}

bool HalftonePool::Ready(const Plane& plane) const noexcept {
  const int64_t next = plane.done.load(std::memory_order_acquire);
  return next < published_.load(std::memory_order_acquire) &&
         slots_[static_cast<size_t>(next % kRingRows)].separated.load(std::memory_order_acquire) ==
             next;
}

bool HalftonePool::RunPlane(Plane* const* candidates, int count) {
  Plane* plane = nullptr;
  for (;;) {
    // The candidate furthest behind, so that no plane holds the rows back.
    int64_t fewest = INT64_MAX;
    plane = nullptr;
    for (int i = 0; i < count; ++i) {
      Plane& candidate = *candidates[i];
      if (candidate.held.load(std::memory_order_relaxed) || !Ready(candidate)) continue;
      const int64_t done = candidate.done.load(std::memory_order_relaxed);
      if (done < fewest) {
        fewest = done;
        plane = &candidate;
      }
    }
    if (plane == nullptr) return false;
    bool free = false;
    if (!plane->held.compare_exchange_strong(free, true, std::memory_order_acquire)) continue;
    if (Ready(*plane)) break;
    // Another thread ran its rows in between.
    plane->held.store(false, std::memory_order_release);
  }
  // Its rows from the next one: published, separated, a batch at most.
  const int64_t published = published_.load(std::memory_order_acquire);
  const int64_t from = plane->done.load(std::memory_order_relaxed);
  Plane* const one[] = {plane};
  for (int64_t row = from; row < published && row < from + kBatchRows &&
                           slots_[static_cast<size_t>(row % kRingRows)].separated.load(
                               std::memory_order_acquire) == row;
       ++row) {
    Halftone(one, 1, Slot(row));
    plane->done.store(row + 1, std::memory_order_release);
  }
  plane->held.store(false, std::memory_order_release);
  plane->done.notify_all();
  return true;
}

bool HalftonePool::RunSeparation(int worker) {
  int64_t from = separating_.load(std::memory_order_relaxed), to = 0;
  do {
    const int64_t published = published_.load(std::memory_order_acquire);
    if (from >= published) return false;
    to = std::min(from + kBatchRows, published);
  } while (!separating_.compare_exchange_weak(from, to, std::memory_order_relaxed));
  for (int64_t row = from; row < to; ++row) {
    HalftonedRow& slot = Slot(row);
    Separate(slot.pixels.data(), slot, worker);
    slots_[static_cast<size_t>(row % kRingRows)].separated.store(row, std::memory_order_release);
  }
  Wake();
  return true;
}

void HalftonePool::Work(int worker) {
  std::vector<Plane*>& home = home_[static_cast<size_t>(worker)];
  std::vector<Plane*> all;
  for (auto& plane : planes_) all.push_back(plane.get());
  for (;;) {
    const uint32_t seen = events_.load(std::memory_order_acquire);
    if (stop_.load(std::memory_order_acquire)) return;
    // Its own planes first, then a batch to separate, then any plane that
    // no one runs.
    if (RunPlane(home.data(), static_cast<int>(home.size()))) continue;
    if (RunSeparation(worker)) continue;
    if (RunPlane(all.data(), static_cast<int>(all.size()))) continue;
    events_.wait(seen, std::memory_order_acquire);
  }
}

bool HalftonePool::OldestReady() const noexcept {
  if (popped_ == submitted_) return false;
  for (const auto& plane : planes_) {
    if (plane->done.load(std::memory_order_acquire) <= popped_) return false;
  }
  return true;
}

const HalftonedRow& HalftonePool::Oldest() {
  if (!workers_.empty() && popped_ >= publishedRows_ - kBatchRows) Publish();
  // Waits for the batch ahead, not only its first row, when it must wait.
  const int64_t until = std::min(popped_ + kBatchRows, publishedRows_);
  for (auto& plane : planes_) {
    if (plane->done.load(std::memory_order_acquire) > popped_) continue;
    for (int64_t done = plane->done.load(std::memory_order_acquire); done < until;
         done = plane->done.load(std::memory_order_acquire)) {
      plane->done.wait(done, std::memory_order_acquire);
    }
  }
  return Slot(popped_);
}

}  // namespace inkband::host
