// How the study reports long pieces of work to whoever shows their
// progress: reading a file, triangulating STEP solids, and solving (the
// float, the stability curve, the hydrostatic table). Each piece starts,
// advances and finishes, in that order, finishing even when it fails.

#ifndef TARVENHOLM_APP_PROGRESS_H_
#define TARVENHOLM_APP_PROGRESS_H_

#include <cstdint>
#include <functional>
#include <string>

namespace tarvenholm {

struct ProgressEvent {
  enum class Stage { kStarted, kAdvanced, kFinished };
  // What the work is doing now; a STEP read turns from reading to
  // triangulating within one piece of work.
  enum class Phase { kReading, kTriangulating, kSolving };
  Stage stage = Stage::kStarted;
  Phase phase = Phase::kReading;
  // The file being read or triangulated, as given; the input's name
  // ("boat.json") when solving.
  std::string what;
  // Done so far, 0 to 1, when advanced; negative while solving, whose
  // length is not known beforehand.
  double fraction = 0;
  // While solving: the passes over the whole geometry made so far.
  int64_t passes = 0;
};

// "reading", "triangulating" or "solving".
inline const char* PhaseName(ProgressEvent::Phase phase) {
  switch (phase) {
    case ProgressEvent::Phase::kTriangulating:
      return "triangulating";
    case ProgressEvent::Phase::kSolving:
      return "solving";
    case ProgressEvent::Phase::kReading:
      break;
  }
  return "reading";
}

// Called on the thread that runs the work; may be empty.
using ProgressCallback = std::function<void(const ProgressEvent&)>;

// One piece of work: started when made, finished when destroyed.
class ProgressScope {
 public:
  ProgressScope(const ProgressCallback& callback, const std::string& what,
                ProgressEvent::Phase phase = ProgressEvent::Phase::kReading)
      : callback_(callback), what_(what), phase_(phase) {
    Send(ProgressEvent::Stage::kStarted, 0, 0);
  }
  ~ProgressScope() { Send(ProgressEvent::Stage::kFinished, 1, passes_); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

  void Update(double fraction) {
    Send(ProgressEvent::Stage::kAdvanced, fraction, 0);
  }
  // The phase of the updates from now on.
  void SetPhase(ProgressEvent::Phase phase) { phase_ = phase; }
  // Solving work: `passes` over the geometry made so far.
  void UpdatePasses(int64_t passes) {
    passes_ = passes;
    Send(ProgressEvent::Stage::kAdvanced, -1, passes);
  }

 private:
  void Send(ProgressEvent::Stage stage, double fraction, int64_t passes) {
    if (callback_)
      callback_(ProgressEvent{stage, phase_, what_, fraction, passes});
  }

  const ProgressCallback& callback_;
  std::string what_;
  ProgressEvent::Phase phase_;
  int64_t passes_ = 0;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_PROGRESS_H_
