#include "app/solving_progress.h"

#include <atomic>
#include <cstdint>
#include <utility>

#include "mesh/triangle_source.h"

namespace tarvenholm {

// What the counting views share: the slices read on every thread, and the
// scope to report to while the work runs.
struct SolvingProgress::Counter {
  std::atomic<int64_t> slices{0};
  int64_t slices_per_pass = 0;
  std::thread::id owner;
  ProgressScope* scope = nullptr;  // null once the work has finished
  int64_t passes_shown = 0;

  void Count() {
    const int64_t read = slices.fetch_add(1, std::memory_order_relaxed) + 1;
    if (std::this_thread::get_id() != owner || scope == nullptr) return;
    const int64_t passes = read / slices_per_pass;
    if (passes == passes_shown) return;
    passes_shown = passes;
    scope->UpdatePasses(passes);
  }
};

namespace {

// A body's geometry as the solver reads it, each slice counted once read.
class CountingSource : public TriangleSource {
 public:
  CountingSource(std::shared_ptr<const TriangleSource> source,
                 std::shared_ptr<SolvingProgress::Counter> counter)
      : source_(std::move(source)), counter_(std::move(counter)) {}

  size_t TriangleCount() const override { return source_->TriangleCount(); }
  size_t SliceCount() const override { return source_->SliceCount(); }
  void VisitSlice(size_t slice, const Visitor& visit) const override {
    source_->VisitSlice(slice, visit);
    counter_->Count();
  }

 private:
  std::shared_ptr<const TriangleSource> source_;
  std::shared_ptr<SolvingProgress::Counter> counter_;
};

}  // namespace

SolvingProgress::SolvingProgress(const ProgressCallback& callback,
                                 const std::string& what,
                                 const FloatingModel& model)
    : scope_(callback, what, ProgressEvent::Phase::kSolving),
      counter_(std::make_shared<Counter>()),
      model_(model) {
  counter_->owner = std::this_thread::get_id();
  counter_->scope = &scope_;
  for (FloatingBody& body : model_.Bodies) {
    if (!body.Geometry) continue;
    counter_->slices_per_pass +=
        static_cast<int64_t>(body.Geometry->SliceCount());
    body.Geometry = std::make_shared<CountingSource>(body.Geometry, counter_);
  }
  if (counter_->slices_per_pass == 0) counter_->slices_per_pass = 1;
}

SolvingProgress::~SolvingProgress() { counter_->scope = nullptr; }

}  // namespace tarvenholm
