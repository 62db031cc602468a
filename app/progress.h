// How the study reports long pieces of work (reading a large mesh or a STEP
// file) to whoever shows their progress: each piece starts, advances and
// finishes, in that order, finishing even when it fails.

#ifndef TARVENHOLM_APP_PROGRESS_H_
#define TARVENHOLM_APP_PROGRESS_H_

#include <functional>
#include <string>

namespace tarvenholm {

struct ProgressEvent {
  enum class Stage { kStarted, kAdvanced, kFinished };
  Stage stage = Stage::kStarted;
  std::string what;     // the file being read, as given
  double fraction = 0;  // done so far, 0 to 1, when advanced
};

// Called on the thread that runs the work; may be empty.
using ProgressCallback = std::function<void(const ProgressEvent&)>;

// One piece of work: started when made, finished when destroyed.
class ProgressScope {
 public:
  ProgressScope(const ProgressCallback& callback, const std::string& what)
      : callback_(callback), what_(what) {
    Send(ProgressEvent::Stage::kStarted, 0);
  }
  ~ProgressScope() { Send(ProgressEvent::Stage::kFinished, 1); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

  void Update(double fraction) {
    Send(ProgressEvent::Stage::kAdvanced, fraction);
  }

 private:
  void Send(ProgressEvent::Stage stage, double fraction) {
    if (callback_) callback_(ProgressEvent{stage, what_, fraction});
  }

  const ProgressCallback& callback_;
  std::string what_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_PROGRESS_H_
