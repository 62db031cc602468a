/*
 * Rewrites one line of progress in place with carriage returns. Start begins a piece of work and
 * its clock, the updates turn a fraction or a pass count into text, and Draw decides from the
 * elapsed time whether to write it. Nothing is drawn before Start or after Erase. The calls share
 * shown_width_, which tells Draw how much old text to cover and Erase how many columns to blank.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tarvenholm {

namespace {

constexpr auto kFirstDrawAfter = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
constexpr char kEllipsis[] = "...";

// The offsets at which `text`'s code points start.
std::vector<size_t> CodePointStarts(const std::string& text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so any other byte starts a code point: "é"
    // is two bytes but adds one offset.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
      starts.push_back(i);
  }
  return starts;
}

size_t Length(const std::string& text) { return CodePointStarts(text).size(); }

// The first `count` code points of `text`.
std::string Head(const std::string& text, size_t count) {
  const std::vector<size_t> starts = CodePointStarts(text);
  return count >= starts.size() ? text : text.substr(0, starts[count]);
}

// The last `count` code points of `text`.
std::string Tail(const std::string& text, size_t count) {
  const std::vector<size_t> starts = CodePointStarts(text);
  return count >= starts.size() ? text
                                : text.substr(starts[starts.size() - count]);
}

}  // namespace

std::string FitProgressLine(const std::string& phase, const std::string& what,
                            const std::string& how_far, int columns) {
  const size_t width = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
  const std::string head = "tarvenholm: " + phase + " ";
  const std::string tail = ": " + how_far;
  const std::string whole = head + what + tail;
  if (Length(whole) <= width) return whole;
  const size_t fixed = Length(head) + Length(tail);
  const size_t ellipsis = sizeof kEllipsis - 1;
  // Shortened, the path keeps at least a few characters each side of the
  // ellipsis; more of its end than of its start, the end naming the file.
  if (width >= fixed + ellipsis + 8) {
    // The condition above keeps this unsigned subtraction from wrapping and leaves at least 8
    // characters: with width 39 and fixed 25, keep is 11, split into 3 and 8.
    const size_t keep = width - fixed - ellipsis;
    const size_t start = keep / 3;
    return head + Head(what, start) + kEllipsis + Tail(what, keep - start) +
           tail;
  }
  const std::string bare = "tarvenholm: " + phase + tail;
  if (Length(bare) <= width) return bare;
  return Head(bare, width);
}

void ProgressLine::Start(ProgressEvent::Phase phase, const std::string& what) {
  Erase();
  phase_ = phase;
  what_ = what;
  started_ = now_();
  running_ = true;
  shown_.clear();
}

void ProgressLine::Update(ProgressEvent::Phase phase, double fraction) {
  phase_ = phase;
  // Rounded down, so 0.999 shows 99% and 100% appears only once the fraction reaches 1.
  const int percent =
      static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
  Draw(std::to_string(percent) + "%");
}

void ProgressLine::UpdatePasses(int64_t passes) {
  phase_ = ProgressEvent::Phase::kSolving;
  Draw(std::to_string(passes) + (passes == 1 ? " pass" : " passes"));
}

void ProgressLine::Draw(const std::string& how_far) {
  if (!enabled_ || !running_) return;
  const Clock::time_point now = now_();
  if (now - started_ < kFirstDrawAfter) return;
  // With no line shown, drawn_ is ignored and only the delay since started_ holds the first draw
  // back.
  if (shown_width_ != 0 && now - drawn_ < kRedrawEvery) return;
  drawn_ = now;
  const std::string line =
      FitProgressLine(PhaseName(phase_), what_, how_far, columns_);
  if (line == shown_ && shown_width_ != 0) return;
  const size_t width = Length(line);
  err_ << '\r' << line;
  // A shorter line would leave the end of the old one on screen, so blanks cover it and the line
  // is written again to bring the cursor back to its end.
  if (width < shown_width_) {
    err_ << std::string(shown_width_ - width, ' ') << '\r' << line;
  }
  err_.flush();
  shown_width_ = std::max(shown_width_, width);
  shown_ = line;
}

void ProgressLine::Erase() {
  // Cleared even when nothing is shown, so an update that comes after the end draws nothing until
  // the next Start.
  running_ = false;
  if (shown_width_ == 0) return;
  err_ << '\r' << std::string(shown_width_, ' ') << '\r';
  err_.flush();
  shown_width_ = 0;
  shown_.clear();
}

ProgressCallback ProgressLine::Callback() {
  return [this](const ProgressEvent& event) {
    switch (event.stage) {
      case ProgressEvent::Stage::kStarted:
        Start(event.phase, event.what);
        break;
      case ProgressEvent::Stage::kAdvanced:
        // A negative fraction means the event carries a count of passes instead.
        if (event.fraction < 0) {
          UpdatePasses(event.passes);
        } else {
          Update(event.phase, event.fraction);
        }
        break;
      case ProgressEvent::Stage::kFinished:
        Erase();
        break;
    }
  };
}

}  // namespace tarvenholm
