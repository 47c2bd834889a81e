// A one-line progress bar on standard error, shown only when standard error
// is a terminal; redrawn at most once per percent.
#pragma once

#include <string>

namespace inkband::tool {

class ProgressBar {
 public:
  explicit ProgressBar(bool wanted);
  ~ProgressBar();
  // fraction of the whole job done, and a label ("page 2/3").
  void Update(double fraction, const std::string& label);
  void Done();

 private:
  bool enabled_;
  int shown_ = -1;
  bool drawn_ = false;
};

}  // namespace inkband::tool
