// A progress line on standard error for reads that take a while: the
// percentage done, rewritten in place on a terminal and erased before
// anything else is written. Off a terminal it writes nothing.

#ifndef TARVENHOLM_CLI_PROGRESS_LINE_H_
#define TARVENHOLM_CLI_PROGRESS_LINE_H_

#include <chrono>
#include <ostream>
#include <string>

#include "app/progress.h"

namespace tarvenholm {

class ProgressLine {
 public:
  // `enabled` is whether `err` is a terminal.
  ProgressLine(std::ostream& err, bool enabled)
      : err_(err), enabled_(enabled) {}
  ~ProgressLine() { Erase(); }

  // Starts a read of `what` ("hull.stl"); the line appears only once the
  // read has run for half a second.
  void Start(const std::string& what);
  // Reports the fraction done, 0 to 1. Redraws at most five times a second.
  void Update(double fraction);
  // Removes the line, if one is shown.
  void Erase();

  // The study's progress drawn here: a start, the fractions, then the
  // erasing. This line outlives the callback's use.
  ProgressCallback Callback();

 private:
  using Clock = std::chrono::steady_clock;

  std::ostream& err_;
  bool enabled_;
  std::string what_;
  Clock::time_point started_;
  Clock::time_point drawn_;
  bool running_ = false;
  size_t shown_width_ = 0;
  int shown_percent_ = -1;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_PROGRESS_LINE_H_
