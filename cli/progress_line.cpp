#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>

namespace tarvenholm {

namespace {

constexpr auto kFirstDrawAfter = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

}  // namespace

void ProgressLine::Start(const std::string& what) {
  Erase();
  what_ = what;
  started_ = Clock::now();
  running_ = true;
  shown_percent_ = -1;
}

void ProgressLine::Update(double fraction) {
  if (!enabled_ || !running_) return;
  const Clock::time_point now = Clock::now();
  if (now - started_ < kFirstDrawAfter) return;
  if (shown_width_ != 0 && now - drawn_ < kRedrawEvery) return;
  const int percent =
      static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
  drawn_ = now;
  if (percent == shown_percent_ && shown_width_ != 0) return;
  const std::string line =
      "tarvenholm: reading " + what_ + ": " + std::to_string(percent) + "%";
  err_ << '\r' << line;
  if (line.size() < shown_width_) {
    err_ << std::string(shown_width_ - line.size(), ' ') << '\r' << line;
  }
  err_.flush();
  shown_width_ = std::max(shown_width_, line.size());
  shown_percent_ = percent;
}

void ProgressLine::Erase() {
  running_ = false;
  if (shown_width_ == 0) return;
  err_ << '\r' << std::string(shown_width_, ' ') << '\r';
  err_.flush();
  shown_width_ = 0;
}

ProgressCallback ProgressLine::Callback() {
  return [this](const ProgressEvent& event) {
    switch (event.stage) {
      case ProgressEvent::Stage::kStarted:
        Start(event.what);
        break;
      case ProgressEvent::Stage::kAdvanced:
        Update(event.fraction);
        break;
      case ProgressEvent::Stage::kFinished:
        Erase();
        break;
    }
  };
}

}  // namespace tarvenholm
