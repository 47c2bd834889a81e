#include "print/error_diffusion.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "print/black_white_rows.h"

namespace inkband::host {

namespace {

constexpr int kMaxLevels = 16;

// One pixel of the row loop. The running error for the pixel ahead (carry)
// and the two next-row cells still receiving shares (prev: the cell behind,
// here: this pixel's cell) stay in registers; each next-row cell is written
// once, when its last share is known. First and Last pass the shares that
// would leave the page straight down, as the edge rule says.
template <int Top>
struct Levels {
  int32_t thresholds[static_cast<size_t>(Top)];
  int32_t value[static_cast<size_t>(Top) + 1];
};

template <int Top, bool First, bool Last>
inline void Pixel(const ErrorDiffusion::RowState& s, const Levels<Top>& l, int x, int step,
                  int32_t& carry, int32_t& prev, int32_t& here) {
  const int32_t v = s.coverage[x];
  const int32_t wanted = v * 16 + s.current[x + 1] + carry;
  int32_t q = 0;
  for (int k = 0; k < Top; ++k) q += wanted >= l.thresholds[k] ? 1 : 0;
  // 0 and 255 are placed exactly and make no error.
  const bool exact = static_cast<uint32_t>(v + 1) % 256u <= 1u;
  q = exact ? (v >> 7) * Top : q;
  const int32_t error = exact ? 0 : wanted - l.value[q];
  s.levels[x] = static_cast<uint8_t>(q);
  int32_t ahead = error * 7 / 16, behind = error * 3 / 16, below = error * 5 / 16;
  int32_t belowAhead = error - ahead - behind - below;
  if constexpr (Last) {
    below += ahead + belowAhead;
    ahead = belowAhead = 0;
  }
  if constexpr (First) {
    below += behind;
    behind = 0;
  }
  s.next[x + 1 - step] = prev + behind;
  prev = here + below;
  here = belowAhead;
  carry = ahead;
}

template <int Top, bool LeftToRight>
void RowLoopFor(const ErrorDiffusion::RowState& s) {
  constexpr int step = LeftToRight ? 1 : -1;
  const int first = LeftToRight ? 0 : s.width - 1;
  const int last = LeftToRight ? s.width - 1 : 0;
  // Local copies: the compiler keeps them in registers, as the row's
  // pointers could otherwise alias them.
  Levels<Top> l;
  std::copy(s.thresholds, s.thresholds + Top, l.thresholds);
  std::copy(s.levelValue, s.levelValue + Top + 1, l.value);
  int32_t carry = 0, prev = 0, here = 0;
  if (s.width == 1) {
    Pixel<Top, true, true>(s, l, first, step, carry, prev, here);
  } else {
    Pixel<Top, true, false>(s, l, first, step, carry, prev, here);
    for (int x = first + step; x != last; x += step) {
      Pixel<Top, false, false>(s, l, x, step, carry, prev, here);
    }
    Pixel<Top, false, true>(s, l, last, step, carry, prev, here);
  }
  s.next[last + 1] = prev;
  s.next[last + 1 + step] = here;
}

template <size_t... Tops>
constexpr auto MakeLoops(std::index_sequence<Tops...>) {
  // Index top - 1: the loops for top = 1 .. kMaxLevels - 1.
  return std::array<std::pair<ErrorDiffusion::RowLoop, ErrorDiffusion::RowLoop>, sizeof...(Tops)>{
      std::pair{&RowLoopFor<int(Tops) + 1, true>, &RowLoopFor<int(Tops) + 1, false>}...};
}

constexpr auto kLoops = MakeLoops(std::make_index_sequence<kMaxLevels - 1>());

}  // namespace

void ErrorDiffusion::Start(int width, int levels) {
  width_ = width;
  top_ = std::clamp(levels, 2, kMaxLevels) - 1;
  rowIndex_ = 0;
  for (int q = 0; q <= top_; ++q) {
    levelValue_[q] = (q * 255 * 16 + top_ / 2) / top_;
  }
  // A wanted value w takes level q = (w * top + 2040) / 4080 (rounded to the
  // nearest level, clamped to 0..top): level k is reached from the smallest w
  // with w * top >= 4080 k - 2040.
  for (int k = 1; k <= top_; ++k) {
    thresholds_[k - 1] = (255 * 16 * k - 255 * 8 + top_ - 1) / top_;
  }
  forward_ = kLoops[static_cast<size_t>(top_ - 1)].first;
  backward_ = kLoops[static_cast<size_t>(top_ - 1)].second;
  current_.assign(static_cast<size_t>(width) + 2, 0);
  next_.assign(static_cast<size_t>(width) + 2, 0);
  currentZero_ = true;
}

void ErrorDiffusion::Row(const uint8_t* coverage, uint8_t* levels) {
  if (IsBlackAndWhite(coverage, width_)) {
    MapBlackAndWhite(coverage, width_, static_cast<uint8_t>(top_), levels);
    currentZero_ = true;
    ++rowIndex_;
    return;
  }
  if (currentZero_) {
    // Rows of exact pixels leave no error; clear it only when it is read.
    std::fill(current_.begin(), current_.end(), 0);
    currentZero_ = false;
  }
  const RowState state{coverage, levels,      current_.data(), next_.data(),
                       width_,   thresholds_, levelValue_};
  (rowIndex_ % 2 == 0 ? forward_ : backward_)(state);
  current_.swap(next_);
  ++rowIndex_;
}

bool ErrorDiffusion::TakeBlackAndWhiteRow(const uint8_t* coverage) {
  if (!IsBlackAndWhite(coverage, width_)) return false;
  currentZero_ = true;
  ++rowIndex_;
  return true;
}

}  // namespace inkband::host
