#include "progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace inkband::tool {

ProgressBar::ProgressBar(bool wanted) : enabled_(wanted && ::isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { Done(); }

void ProgressBar::Update(double fraction, const std::string& label) {
  if (!enabled_) return;
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
  if (percent == shown_) return;
  shown_ = percent;
  constexpr int kWidth = 30;
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\rinkband: [%.*s%.*s] %3d%% %s", filled, "##############################",
               kWidth - filled, "                              ", percent, label.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::Done() {
  if (drawn_) std::fputs("\r\033[K", stderr);
  drawn_ = false;
  shown_ = -1;
}

}  // namespace inkband::tool
