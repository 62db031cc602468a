// A progress line on standard error for work that takes a while: what is
// being done to which file (reading, triangulating, solving) and how far it
// is, rewritten in place on a terminal, fitted to its width and erased
// before anything else is written. Off a terminal it writes nothing.

#ifndef TARVENHOLM_CLI_PROGRESS_LINE_H_
#define TARVENHOLM_CLI_PROGRESS_LINE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "app/progress.h"
#include "cli/console_host.h"

namespace tarvenholm {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // Draws on `err` when `env` says it is a terminal, within its columns.
  ProgressLine(std::ostream& err, const ConsoleEnvironment& env)
      : ProgressLine(err, env.stderr_is_terminal, env.terminal_columns) {}
  // `enabled` is whether `err` is a terminal `columns` wide; `now` tells the
  // time.
  ProgressLine(std::ostream& err, bool enabled, int columns,
               Now now = Clock::now)
      : err_(err), enabled_(enabled), columns_(columns), now_(std::move(now)) {}
  ~ProgressLine() { Erase(); }

  // Starts a piece of work on `what` ("hull.stl"); the line appears only
  // once it has run for half a second.
  void Start(ProgressEvent::Phase phase, const std::string& what);
  // Reports the fraction done, 0 to 1, and the phase now. Redraws at most
  // five times a second.
  void Update(ProgressEvent::Phase phase, double fraction);
  // Reports the passes a solve has made so far, as Update does.
  void UpdatePasses(int64_t passes);
  // Removes the line, if one is shown.
  void Erase();

  // The study's progress drawn here: a start, the updates, then the
  // erasing. This line outlives the callback's use.
  ProgressCallback Callback();

 private:
  // Draws `how_far` ("42%") after the phase and the file, when it is time.
  void Draw(const std::string& how_far);

  std::ostream& err_;
  bool enabled_;
  int columns_;
  Now now_;
  ProgressEvent::Phase phase_ = ProgressEvent::Phase::kReading;
  std::string what_;
  Clock::time_point started_;
  Clock::time_point drawn_;
  bool running_ = false;
  size_t shown_width_ = 0;
  std::string shown_;
};

// The progress line's text: "tarvenholm: PHASE WHAT: HOW_FAR", within
// `columns` - 1 characters (the last column left free, so the terminal
// never wraps): `what` shortened in the middle ("/data/.../hull.stl"), or
// left out, or the whole cut, as the width needs. Characters are counted
// as UTF-8 code points.
std::string FitProgressLine(const std::string& phase, const std::string& what,
                            const std::string& how_far, int columns);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_PROGRESS_LINE_H_
