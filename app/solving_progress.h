// The progress of solving work. The free float, the stability curve and
// the hydrostatic table make as many passes over every body's geometry as
// they need, which no one knows beforehand; the passes made so far are what
// is reported, so that a long solve shows it is moving.

#ifndef TARVENHOLM_APP_SOLVING_PROGRESS_H_
#define TARVENHOLM_APP_SOLVING_PROGRESS_H_

#include <memory>
#include <string>
#include <thread>

#include "app/progress.h"
#include "app/study.h"
#include "hydrostatics/floating_model.h"

namespace tarvenholm {

// One piece of solving work named `what`, over a copy of `model` whose
// bodies' geometry counts the slices read. Passes are reported on the
// thread that made this (the solvers' passes read slices on it too), at
// most once a slice, and the work finishes when this goes.
class SolvingProgress {
 public:
  SolvingProgress(const ProgressCallback& callback, const std::string& what,
                  const FloatingModel& model);
  ~SolvingProgress();
  SolvingProgress(const SolvingProgress&) = delete;
  SolvingProgress& operator=(const SolvingProgress&) = delete;

  // The model to solve: `model`'s, read through the counting views.
  const FloatingModel& Model() const { return model_; }

  struct Counter;

 private:
  ProgressScope scope_;
  std::shared_ptr<Counter> counter_;
  FloatingModel model_;
};

// Runs `solve` on the study's floating `model` with its passes reported to
// the study's progress callback, heading the message of any Error it
// raises with the study's name.
template <typename Solve>
auto SolveWithProgress(const Study& study, const FloatingModel& model,
                       Solve&& solve) -> decltype(solve(model)) {
  SolvingProgress progress(study.Options().progress, study.Name(), model);
  return study.Named([&] { return solve(progress.Model()); });
}

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_SOLVING_PROGRESS_H_
