#include "mesh/placed_source.h"

#include <algorithm>
#include <utility>

#include "base/transform.h"

namespace tarvenholm {

namespace {

// Triangles placed at a time.
constexpr size_t kRun = 2048;

}  // namespace

PlacedSource::PlacedSource(std::shared_ptr<const TriangleSource> source,
                           std::vector<double> transform)
    : source_(std::move(source)), transform_(std::move(transform)) {
  Vector3 probe;
  TransformPoint(probe, transform_);  // checks the length
  identity_ = IsIdentityRotation(transform_) && transform_[9] == 0 &&
              transform_[10] == 0 && transform_[11] == 0 && transform_[12] == 1;
}

void PlacedSource::VisitSlice(size_t slice, const Visitor& visit) const {
  if (identity_) {
    source_->VisitSlice(slice, visit);
    return;
  }
  std::vector<Triangle> placed;
  source_->VisitSlice(slice, [&](const Triangle* t, size_t count) {
    for (size_t begin = 0; begin < count; begin += kRun) {
      const size_t n = std::min(kRun, count - begin);
      placed.assign(t + begin, t + begin + n);
      for (Triangle& p : placed) {
        TransformPoint(p.A, transform_);
        TransformPoint(p.B, transform_);
        TransformPoint(p.C, transform_);
      }
      visit(placed.data(), n);
    }
  });
}

}  // namespace tarvenholm
