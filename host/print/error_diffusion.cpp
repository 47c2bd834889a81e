#include "print/error_diffusion.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "print/black_white_rows.h"

namespace inkband::host {

namespace {

constexpr int kMaxLevels = 16;

// Wanted values (1/16 units) the level tables cover: [-kTableMargin,
// 4080 + kTableMargin]. Inside 0..4080 a pixel's error is at most half a
// level step (2040 for two levels), and a pixel pushed outside passes on
// less than it received, so wanted stays near that range; the tables reach
// 2112 beyond either end, which no row of the tests leaves. A value outside
// takes the arithmetic path instead, so the dots never rest on that bound.
constexpr int32_t kTableMargin = 2112;
constexpr uint32_t kTableSize = 4081 + 2 * kTableMargin;

template <int Top>
struct Levels {
  const uint8_t* level;  // level of each wanted value, indexed from wanted 0
  const int16_t* ahead;  // the error share carried to the pixel ahead
  int32_t value[static_cast<size_t>(Top) + 1];
};

// One pixel of the row loop. The running error for the pixel ahead (carry)
// and the two next-row cells still receiving shares (prev: the cell behind,
// here: this pixel's cell) stay in registers; each next-row cell is written
// once, when its last share is known. First and Last pass the shares that
// would leave the page straight down, as the edge rule says.
//
// The chain from one pixel to the next is the carry: the pixel's level and
// its share ahead are read from tables indexed by the wanted value, so the
// chain is an add and a load rather than a level search, a subtraction and
// a division; the other shares are worked out beside it.
template <int Top, bool First, bool Last>
[[gnu::always_inline]] inline void Pixel(const ErrorDiffusion::RowState& s, const Levels<Top>& l,
                                         int x, int step, int32_t& carry, int32_t& prev,
                                         int32_t& here) {
  const int32_t v = s.coverage[x];
  const int32_t wanted = v * 16 + s.current[x + 1] + carry;
  int32_t q, error, ahead;
  if (__builtin_expect(static_cast<uint32_t>(wanted + kTableMargin) < kTableSize, 1)) {
    q = l.level[wanted];
    ahead = l.ahead[wanted];
    error = wanted - l.value[q];
  } else {
    q = wanted < 0 ? 0 : Top;
    error = wanted - l.value[q];
    ahead = error * 7 / 16;
  }
  // 0 and 255 are placed exactly and make no error.
  const bool exact = static_cast<uint32_t>(v + 1) % 256u <= 1u;
  q = exact ? (v >> 7) * Top : q;
  error = exact ? 0 : error;
  ahead = exact ? 0 : ahead;
  s.levels[x] = static_cast<uint8_t>(q);
  // error * 3 / 16 and error * 5 / 16 rounded towards zero, as C divides:
  // a negative value is raised by 15 before the shift, which floors.
  const int32_t towardZero = (error >> 31) & 15;
  int32_t behind = (error * 3 + towardZero) >> 4, below = (error * 5 + towardZero) >> 4;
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

// Pixels looked at together for blank stretches inside a row.
constexpr int kBlankBlock = 32;

// Whether pixels [x, x + n) have coverage 0 in every chain.
template <int Chains>
[[gnu::always_inline]] inline bool BlankAcross(const ErrorDiffusion::RowState* states, int x,
                                               int n) {
  unsigned any = 0;
  for (int c = 0; c < Chains; ++c) {
    const uint8_t* coverage = states[c].coverage + x;
    for (int i = 0; i < n; ++i) any |= coverage[i];
  }
  return any == 0;
}

// The rows of Chains planes at once: their error chains are independent, so
// interleaving them lets the processor overlap each pixel's dependent steps
// (level search, error, share of the next pixel) across the planes.
//
// Coverage 0 takes level 0 and makes no error whatever error reaches it, so
// pixels before the first inked pixel of every chain (in scan order) leave
// the running error at zero and write zeros, and from the second pixel after
// the last inked one on everything is zero too. Only the span between is
// run, and inside it blocks of blank pixels reached with no error running;
// the rest of the row gets the zeros the loop would have written.
template <int Top, bool LeftToRight, int Chains>
void RowLoopFor(const ErrorDiffusion::RowState* given) {
  // Local copies: stores of levels (bytes) could otherwise alias the row's
  // pointers, which the compiler would then load again for every pixel.
  ErrorDiffusion::RowState states[static_cast<size_t>(Chains)];
  std::copy(given, given + Chains, states);
  constexpr int step = LeftToRight ? 1 : -1;
  const int width = states[0].width;
  const int first = LeftToRight ? 0 : width - 1;
  const int last = LeftToRight ? width - 1 : 0;
  if (width <= 0) return;
  // The inked span [lo, hi] of all chains, in pixel order.
  int lo = width, hi = -1;
  for (int c = 0; c < Chains; ++c) {
    const uint8_t* coverage = states[c].coverage;
    int l = 0;
    while (l < lo && coverage[l] == 0) ++l;
    lo = l;
    int h = width - 1;
    while (h > hi && coverage[h] == 0) --h;
    hi = h;
  }
  // Every pixel passed over writes zeros: they are written beforehand.
  const size_t pixels = static_cast<size_t>(width);
  for (int c = 0; c < Chains; ++c) {
    std::memset(states[c].next, 0, (pixels + 2) * sizeof(int32_t));
    std::memset(states[c].levels, 0, pixels);
  }
  if (hi < lo) return;
  const int from = LeftToRight ? lo : hi;
  const int to = LeftToRight ? hi : lo;
  Levels<Top> l;
  l.level = states[0].levelOf;
  l.ahead = states[0].aheadOf;
  std::copy(states[0].levelValue, states[0].levelValue + Top + 1, l.value);
  int32_t carry[static_cast<size_t>(Chains)] = {}, prev[static_cast<size_t>(Chains)] = {},
          here[static_cast<size_t>(Chains)] = {};
  if (from == to) {
    for (int c = 0; c < Chains; ++c) {
      if (from == first && from == last) {
        Pixel<Top, true, true>(states[c], l, from, step, carry[c], prev[c], here[c]);
      } else if (from == first) {
        Pixel<Top, true, false>(states[c], l, from, step, carry[c], prev[c], here[c]);
      } else if (from == last) {
        Pixel<Top, false, true>(states[c], l, from, step, carry[c], prev[c], here[c]);
      } else {
        Pixel<Top, false, false>(states[c], l, from, step, carry[c], prev[c], here[c]);
      }
    }
  } else {
    for (int c = 0; c < Chains; ++c) {
      if (from == first) {
        Pixel<Top, true, false>(states[c], l, from, step, carry[c], prev[c], here[c]);
      } else {
        Pixel<Top, false, false>(states[c], l, from, step, carry[c], prev[c], here[c]);
      }
    }
    // In blocks: a block of blank pixels met with no error running (two
    // blank pixels clear it) writes only zeros and is passed over.
    for (int x = from + step; x != to;) {
      const int n = std::min(kBlankBlock, (to - x) * step);
      int32_t running = 0;
      for (int c = 0; c < Chains; ++c) running |= carry[c] | prev[c] | here[c];
      if (running == 0 && BlankAcross<Chains>(states, LeftToRight ? x : x - n + 1, n)) {
        x += n * step;
        continue;
      }
      for (int i = 0; i < n; ++i, x += step) {
        for (int c = 0; c < Chains; ++c) {
          Pixel<Top, false, false>(states[c], l, x, step, carry[c], prev[c], here[c]);
        }
      }
    }
    for (int c = 0; c < Chains; ++c) {
      if (to == last) {
        Pixel<Top, false, true>(states[c], l, to, step, carry[c], prev[c], here[c]);
      } else {
        Pixel<Top, false, false>(states[c], l, to, step, carry[c], prev[c], here[c]);
      }
    }
  }
  // What is still owed to the next row: the cells of the span's last pixel
  // and of the one after it (a guard cell at the row's end), as the zero
  // pixels after the span would pass it on.
  for (int c = 0; c < Chains; ++c) {
    states[c].next[to + 1] = prev[c];
    states[c].next[to + 1 + step] = here[c];
  }
}

constexpr int kMaxChains = 4;
using ChainLoop = void (*)(const ErrorDiffusion::RowState*);
// For one level count: [direction][chains - 1], direction 0 left to right.
using LoopsForTop = std::array<std::array<ChainLoop, kMaxChains>, 2>;

template <int Top>
constexpr LoopsForTop LoopsFor() {
  return {{{&RowLoopFor<Top, true, 1>, &RowLoopFor<Top, true, 2>, &RowLoopFor<Top, true, 3>,
            &RowLoopFor<Top, true, 4>},
           {&RowLoopFor<Top, false, 1>, &RowLoopFor<Top, false, 2>, &RowLoopFor<Top, false, 3>,
            &RowLoopFor<Top, false, 4>}}};
}

template <size_t... Tops>
constexpr auto MakeLoops(std::index_sequence<Tops...>) {
  // Index top - 1: the loops for top = 1 .. kMaxLevels - 1.
  return std::array<LoopsForTop, sizeof...(Tops)>{LoopsFor<int(Tops) + 1>()...};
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
  if (tableTop_ != top_) {
    // A wanted value w takes level q = (w * top + 2040) / 4080 (rounded to
    // the nearest level, clamped to 0..top): level k is reached from the
    // smallest w with w * top >= 4080 k - 2040.
    int32_t thresholds[kMaxLevels] = {};
    for (int k = 1; k <= top_; ++k) {
      thresholds[k - 1] = (255 * 16 * k - 255 * 8 + top_ - 1) / top_;
    }
    levelOf_.resize(kTableSize);
    aheadOf_.resize(kTableSize);
    int q = 0;
    for (int32_t w = -kTableMargin; w <= 4080 + kTableMargin; ++w) {
      while (q < top_ && w >= thresholds[q]) ++q;
      const size_t at = static_cast<size_t>(w + kTableMargin);
      levelOf_[at] = static_cast<uint8_t>(q);
      aheadOf_[at] = static_cast<int16_t>((w - levelValue_[q]) * 7 / 16);
    }
    tableTop_ = top_;
  }
  current_.assign(static_cast<size_t>(width) + 2, 0);
  next_.assign(static_cast<size_t>(width) + 2, 0);
  currentZero_ = true;
}

void ErrorDiffusion::Row(const uint8_t* coverage, uint8_t* levels) {
  ErrorDiffusion* self = this;
  Rows(&self, &coverage, &levels, 1);
}

bool ErrorDiffusion::TakeIfBlackAndWhite(const uint8_t* coverage, uint8_t* levels) {
  if (!IsBlackAndWhite(coverage, width_)) return false;
  MapBlackAndWhite(coverage, width_, static_cast<uint8_t>(top_), levels);
  currentZero_ = true;
  ++rowIndex_;
  return true;
}

ErrorDiffusion::RowState ErrorDiffusion::PrepareRow(const uint8_t* coverage, uint8_t* levels) {
  if (currentZero_) {
    // Rows of exact pixels leave no error; clear it only when it is read.
    std::fill(current_.begin(), current_.end(), 0);
    currentZero_ = false;
  }
  return RowState{coverage,
                  levels,
                  current_.data(),
                  next_.data(),
                  width_,
                  levelOf_.data() + kTableMargin,
                  aheadOf_.data() + kTableMargin,
                  levelValue_};
}

void ErrorDiffusion::FinishRow() {
  current_.swap(next_);
  ++rowIndex_;
}

void ErrorDiffusion::Rows(ErrorDiffusion* const* planes, const uint8_t* const* coverage,
                          uint8_t* const* levels, int count) {
  if (count > kMaxRowsAtOnce) {
    Rows(planes, coverage, levels, kMaxRowsAtOnce);
    Rows(planes + kMaxRowsAtOnce, coverage + kMaxRowsAtOnce, levels + kMaxRowsAtOnce,
         count - kMaxRowsAtOnce);
    return;
  }
  // Planes diffused together share the loop: the same level count, width
  // and direction. Those of a kind are split evenly into loops of at most
  // kMaxChains (six planes as three and three, not four and two).
  ErrorDiffusion* kind[kMaxRowsAtOnce];
  RowState states[kMaxRowsAtOnce];
  bool done[kMaxRowsAtOnce] = {};
  for (int i = 0; i < count; ++i) {
    if (done[i]) continue;
    const ErrorDiffusion& lead = *planes[i];
    int found = 0;
    for (int j = i; j < count; ++j) {
      ErrorDiffusion& other = *planes[j];
      if (done[j] || other.top_ != lead.top_ || other.width_ != lead.width_ ||
          other.rowIndex_ % 2 != lead.rowIndex_ % 2) {
        continue;
      }
      done[j] = true;
      if (other.TakeIfBlackAndWhite(coverage[j], levels[j])) continue;
      kind[found] = &other;
      states[found++] = other.PrepareRow(coverage[j], levels[j]);
    }
    if (found == 0) continue;
    const size_t top = static_cast<size_t>(kind[0]->top_ - 1);
    const size_t direction = kind[0]->rowIndex_ % 2 == 0 ? 0 : 1;
    const int loops = (found + kMaxChains - 1) / kMaxChains;
    for (int at = 0, loop = 0; loop < loops; ++loop) {
      const int chains = (found - at) / (loops - loop);
      kLoops[top][direction][static_cast<size_t>(chains - 1)](states + at);
      at += chains;
    }
    for (int c = 0; c < found; ++c) kind[c]->FinishRow();
  }
}

bool ErrorDiffusion::TakeBlackAndWhiteRow(const uint8_t* coverage) {
  if (!IsBlackAndWhite(coverage, width_)) return false;
  currentZero_ = true;
  ++rowIndex_;
  return true;
}

}  // namespace inkband::host
