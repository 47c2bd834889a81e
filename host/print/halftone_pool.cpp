#include "print/halftone_pool.h"

#include <algorithm>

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
    : layout_(layout), separator_(separator), path_(path), ring_(kRingRows) {
  const std::vector<int> used = UsedPlanes(layout, separator);
  const int groups = std::clamp(threads, 1, std::max(1, static_cast<int>(used.size())));
  // Consecutive planes, the group sizes differing by at most one.
  for (int g = 0; g < groups; ++g) {
    auto group = std::make_unique<Group>();
    const size_t from = used.size() * static_cast<size_t>(g) / static_cast<size_t>(groups);
    const size_t to = used.size() * static_cast<size_t>(g + 1) / static_cast<size_t>(groups);
    group->planes.assign(used.begin() + static_cast<ptrdiff_t>(from),
                         used.begin() + static_cast<ptrdiff_t>(to));
    groups_.push_back(std::move(group));
  }
  if (groups > 1) {
    workers_.reserve(groups_.size());
    try {
      for (auto& group : groups_) workers_.emplace_back([this, &group] { Work(*group); });
    } catch (...) {
      published_.store(kStop, std::memory_order_release);
      published_.notify_all();
      for (std::thread& t : workers_) t.join();
      throw;
    }
  }
}

HalftonePool::~HalftonePool() {
  published_.store(kStop, std::memory_order_release);
  published_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void HalftonePool::StartPage(int width, PixelFormat format) {
  // No row is in flight: the workers wait for the next one and touch none
  // of what is set up here until it is published.
  width_ = width;
  format_ = format;
  const size_t pixels = static_cast<size_t>(width);
  const size_t bytes = static_cast<size_t>(PackedBytes(width, layout_.bitsPerPixel));
  for (HalftonedRow& row : ring_) {
    for (int p = 0; p < layout_.planeCount; ++p) {
      row.coverage[p].assign(separator_.PlaneUsed(p) ? pixels : 0, 0);
      row.packed[p].assign(bytes, 0);
    }
  }
  for (int p = 0; p < layout_.planeCount; ++p) {
    unused_[p].assign(separator_.PlaneUsed(p) ? 0 : pixels, 0);
  }
  for (auto& group : groups_) {
    for (int p : group->planes) group->levels[p].assign(pixels, 0);
    for (int p : group->planes)
      group->diffusion[p].Start(width, layout_.planes[static_cast<size_t>(p)].levels);
  }
}

void HalftonePool::Separate(const uint8_t* row, HalftonedRow& out) {
  uint8_t* coverage[OUTPUT_MAX_PLANES] = {};
  for (int p = 0; p < layout_.planeCount; ++p) {
    coverage[p] = separator_.PlaneUsed(p) ? out.coverage[p].data() : unused_[p].data();
  }
  separator_.Separate(row, format_, width_, coverage, path_);
}

void HalftonePool::Halftone(Group& group, HalftonedRow& out) {
  uint8_t* coverage[OUTPUT_MAX_PLANES] = {};
  for (int p : group.planes) coverage[p] = out.coverage[p].data();
  // Black-and-white rows of 1-bit planes go straight from coverage to bits;
  // the other planes' rows are diffused together.
  ErrorDiffusion* diffuse[OUTPUT_MAX_PLANES] = {};
  const uint8_t* from[OUTPUT_MAX_PLANES] = {};
  uint8_t* levels[OUTPUT_MAX_PLANES] = {};
  int planes[OUTPUT_MAX_PLANES] = {};
  int count = 0;
  for (int p : group.planes) {
    ErrorDiffusion& diffusion = group.diffusion[p];
    if (layout_.bitsPerPixel == 1 && diffusion.TakeBlackAndWhiteRow(coverage[p])) {
      PackBlackAndWhite(coverage[p], width_, out.packed[p].data(), path_);
      continue;
    }
    diffuse[count] = &diffusion;
    from[count] = coverage[p];
    levels[count] = group.levels[p].data();
    planes[count++] = p;
  }
  ErrorDiffusion::Rows(diffuse, from, levels, count);
  for (int i = 0; i < count; ++i) {
    PackPixels(levels[i], width_, layout_.bitsPerPixel, out.packed[planes[i]].data(), path_);
  }
  for (int p : group.planes) {
    out.inked[p] = AnyInked(out.packed[p].data(), out.packed[p].size(), path_);
  }
}

void HalftonePool::Submit(const uint8_t* row) {
  HalftonedRow& slot = Slot(submitted_);
  Separate(row, slot);
  if (workers_.empty()) {
    Halftone(*groups_[0], slot);
    ++submitted_;
    groups_[0]->done.store(submitted_, std::memory_order_relaxed);
    return;
  }
  ++submitted_;
  if (submitted_ - publishedRows_ >= kBatchRows) Publish();
}

void HalftonePool::Publish() {
  publishedRows_ = submitted_;
  published_.store(submitted_, std::memory_order_release);
  published_.notify_all();
}

void HalftonePool::Work(Group& group) {
  int64_t next = group.done.load(std::memory_order_relaxed);
  for (;;) {
    int64_t available = published_.load(std::memory_order_acquire);
    while (available != kStop && available <= next) {
      published_.wait(available, std::memory_order_acquire);
      available = published_.load(std::memory_order_acquire);
    }
    if (available == kStop) return;
    for (; next < available; ++next) {
      Halftone(group, Slot(next));
      group.done.store(next + 1, std::memory_order_release);
      // The caller waits for whole batches or for the last row published.
      if ((next + 1) % kBatchRows == 0 || next + 1 == available) group.done.notify_one();
    }
  }
}

bool HalftonePool::OldestReady() const noexcept {
  if (popped_ == submitted_) return false;
  for (const auto& group : groups_) {
    if (group->done.load(std::memory_order_acquire) <= popped_) return false;
  }
  return true;
}

const HalftonedRow& HalftonePool::Oldest() {
  if (!workers_.empty() && popped_ >= publishedRows_ - kBatchRows) Publish();
  // Waits for the batch ahead, not only its first row, when it must wait.
  const int64_t until = std::min(popped_ + kBatchRows, publishedRows_);
  for (auto& group : groups_) {
    if (group->done.load(std::memory_order_acquire) > popped_) continue;
    for (int64_t done = group->done.load(std::memory_order_acquire); done < until;
         done = group->done.load(std::memory_order_acquire)) {
      group->done.wait(done, std::memory_order_acquire);
    }
  }
  return Slot(popped_);
}

}  // namespace inkband::host
