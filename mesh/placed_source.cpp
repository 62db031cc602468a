/*
 * Hands on another source's triangles with each vertex turned, scaled and shifted as it is read.
 * The constructor checks the transform's length once, so Place can index it unchecked. Slices and
 * the known box both go through Place, so a moved box matches the moved vertices exactly.
 */
#include "mesh/placed_source.h"

#include <algorithm>
#include <cmath>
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
  rotate_ = !IsIdentityRotation(transform_);
  identity_ = !rotate_ && transform_[9] == 0 && transform_[10] == 0 &&
              transform_[11] == 0 && transform_[12] == 1;
}

// TransformPoint's arithmetic, step for step, with the transform's checks
// made once.
Vector3 PlacedSource::Place(const Vector3& p) const {
  const std::vector<double>& m = transform_;
  Vector3 q = p;
  if (rotate_) {
    q = {(m[0] * p.X + m[3] * p.Y) + m[6] * p.Z,
         (m[1] * p.X + m[4] * p.Y) + m[7] * p.Z,
         (m[2] * p.X + m[5] * p.Y) + m[8] * p.Z};
  }
  const double scale = m[12];
  if (scale != 1.0) q = {q.X * scale, q.Y * scale, q.Z * scale};
  // The shift comes last and is not scaled: x = 2 with scale 0.5 and shift 3 gives 4.
  return {m[9] + q.X, m[10] + q.Y, m[11] + q.Z};
}

std::vector<Vector3> PlacedSource::KnownExtremes() const {
  // A quarter turn about z takes the corner (1, 2, 0) to (-2, 1, 0), no longer the highest in x.
  if (rotate_ || transform_[12] != 1.0) return {};
  std::vector<Vector3> box = source_->KnownExtremes();
  for (Vector3& p : box) {
    p = Place(p);
    // Finite corners can overflow when shifted; the box then counts as unknown.
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
      return {};
  }
  return box;
}

void PlacedSource::VisitSlice(size_t slice, const Visitor& visit) const {
  // Overwritten by each run, so a visitor must copy what it keeps; 5000 triangles arrive as 2048,
  // 2048 and 904.
  std::vector<Triangle> placed;
  source_->VisitSlice(slice, [&](const Triangle* t, size_t count) {
    for (size_t begin = 0; begin < count; begin += kRun) {
      const size_t n = std::min(kRun, count - begin);
      placed.resize(n);
      for (size_t i = 0; i < n; ++i) {
        const Triangle& from = t[begin + i];
        placed[i] = {Place(from.A), Place(from.B), Place(from.C)};
      }
      visit(placed.data(), n);
    }
  });
}

}  // namespace tarvenholm
