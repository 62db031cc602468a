#include "drawing/outline_points.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "mesh/slice_threads.h"

namespace tarvenholm {

namespace {

// Points kept before the first thinning, and the least growth before the
// next.
constexpr size_t kFirstThinning = 4096;

double Coordinate(const Vector3& p, int axis) {
  return axis == 0 ? p.X : axis == 1 ? p.Y : p.Z;
}

double Cross(const Point2& o, const Point2& a, const Point2& b) {
  return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

bool Before(const Point2& a, const Point2& b) {
  return a.X < b.X || (a.X == b.X && a.Y < b.Y);
}

// Whether `q` lies exactly on the segment a-b that runs along an axis:
// the page places such points exactly on a line too, so they are never a
// corner of an outline there.
bool OnAxisEdge(const Point2& a, const Point2& b, const Point2& q) {
  if (a.X == b.X && q.X == a.X)
    return q.Y >= std::min(a.Y, b.Y) && q.Y <= std::max(a.Y, b.Y);
  if (a.Y == b.Y && q.Y == a.Y)
    return q.X >= std::min(a.X, b.X) && q.X <= std::max(a.X, b.X);
  return false;
}

// Whether `q` can be no corner of an outline taken with the convex polygon
// `h` (counter-clockwise, as ConvexHull gives it: one point, a segment's
// two ends, or three corners or more): it lies inside it by more than
// `margin` (an area: the distance times an edge's length) from each edge,
// found by searching the fan from h[0] for q's wedge, or exactly on an edge
// along an axis.
bool Covered(const std::vector<Point2>& h, const Point2& q, double margin) {
  const size_t n = h.size();
  if (n == 0) return false;
  if (n == 1) return q == h[0];
  if (n == 2) return OnAxisEdge(h[0], h[1], q);
  const double first = Cross(h[0], h[1], q);
  const double last = Cross(h[0], h[n - 1], q);
  if (first < 0 || last > 0)
    return OnAxisEdge(h[0], h[1], q) || OnAxisEdge(h[n - 1], h[0], q);
  size_t lo = 1, hi = n - 1;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (Cross(h[0], h[mid], q) > 0)
      lo = mid;
    else
      hi = mid;
  }
  if (first > margin && last < -margin && Cross(h[lo], h[lo + 1], q) > margin)
    return true;
  return OnAxisEdge(h[lo], h[lo + 1], q) || OnAxisEdge(h[0], h[1], q) ||
         OnAxisEdge(h[n - 1], h[0], q);
}

}  // namespace

OutlinePoints::OutlinePoints() : thin_at_(kFirstThinning) {
  views_[0].across = 0;  // side: x across, z up
  views_[0].up = 2;
  views_[1].across = 1;  // front: y across, z up
  views_[1].up = 2;
  views_[2].across = 0;  // plan: x across, y up
  views_[2].up = 1;
}

bool OutlinePoints::Inside(const View& view, const Vector3& p) const {
  return Covered(view.hull,
                 {Coordinate(p, view.across), Coordinate(p, view.up)},
                 view.margin);
}

void OutlinePoints::Add(const Vector3& p) {
  if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) return;
  size_ = std::max(size_, std::max(std::fabs(p.X),
                                   std::max(std::fabs(p.Y), std::fabs(p.Z))));
  const double c[3] = {p.X, p.Y, p.Z};
  bool within = true;
  for (int axis = 0; axis < 3; ++axis) {
    within = within && c[axis] >= lo_[axis] && c[axis] <= hi_[axis];
  }
  if (within && Inside(views_[0], p) && Inside(views_[1], p) &&
      Inside(views_[2], p))
    return;
  for (int axis = 0; axis < 3; ++axis) {
    lo_[axis] = std::min(lo_[axis], c[axis]);
    hi_[axis] = std::max(hi_[axis], c[axis]);
  }
  kept_.push_back(p);
  if (kept_.size() >= thin_at_) Thin();
}

void OutlinePoints::Add(const Triangle* triangles, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    Add(triangles[i].A);
    Add(triangles[i].B);
    Add(triangles[i].C);
  }
}

void OutlinePoints::Add(const OutlinePoints& other) {
  for (const Vector3& p : other.kept_) Add(p);
}

void OutlinePoints::Thin() {
  // The hull of the kept points in each view; a point well inside every
  // one of them can be no corner of any.
  const double size = size_;
  for (View& view : views_) {
    // The corners of the last hull stand for points kept elsewhere or
    // already here.
    std::vector<Point2> projected = view.hull;
    projected.reserve(view.hull.size() + kept_.size());
    for (const Vector3& p : kept_)
      projected.push_back({Coordinate(p, view.across), Coordinate(p, view.up)});
    view.hull = ConvexHull(std::move(projected));
    double extent = 0;
    for (const Point2& q : view.hull) {
      extent = std::max(extent, std::max(std::fabs(q.X - view.hull[0].X),
                                         std::fabs(q.Y - view.hull[0].Y)));
    }
    // A trillionth of the coordinates' size (times an edge's length at
    // most): some ten thousand times the rounding of the page's placing,
    // far below what any mesh's corner stands out by.
    view.margin = 1e-12 * std::max(size, 1e-300) * std::max(extent, 1e-300);
  }
  // The corners of the hulls stay, and with them each axis's extremes, and
  // so do the points near an edge of one.
  std::vector<std::vector<Point2>> corners;
  for (const View& view : views_) {
    corners.push_back(view.hull);
    std::sort(corners.back().begin(), corners.back().end(), Before);
  }
  std::vector<Vector3> kept;
  for (const Vector3& p : kept_) {
    bool corner = false;
    for (int v = 0; v < 3 && !corner; ++v) {
      const Point2 q{Coordinate(p, views_[v].across),
                     Coordinate(p, views_[v].up)};
      corner =
          std::binary_search(corners[v].begin(), corners[v].end(), q, Before);
    }
    if (corner ||
        !(Inside(views_[0], p) && Inside(views_[1], p) && Inside(views_[2], p)))
      kept.push_back(p);
  }
  // A mesh gives each vertex once for every triangle around it.
  std::sort(kept.begin(), kept.end(), [](const Vector3& a, const Vector3& b) {
    return a.X < b.X ||
           (a.X == b.X && (a.Y < b.Y || (a.Y == b.Y && a.Z < b.Z)));
  });
  kept.erase(std::unique(kept.begin(), kept.end(),
                         [](const Vector3& a, const Vector3& b) {
                           return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
                         }),
             kept.end());
  kept_.swap(kept);
  thin_at_ = std::max(kFirstThinning, 2 * kept_.size());
}

OutlinePoints OutlinePoints::Filter() const {
  OutlinePoints empty = *this;
  empty.kept_.clear();
  empty.thin_at_ = kFirstThinning;
  return empty;
}

std::vector<Vector3> OutlinePoints::Points() {
  if (kept_.size() > 3) Thin();
  return kept_;
}

std::vector<Vector3> OutlinePointsOf(const TriangleSource& source,
                                     int threads) {
  const size_t slices = source.SliceCount();
  if (slices == 0) return {};
  // The first slice alone, so every other starts from its hulls and drops
  // most of its points at once.
  OutlinePoints seed;
  source.VisitSlice(0, [&](const Triangle* t, size_t n) { seed.Add(t, n); });
  std::vector<OutlinePoints> parts(slices, seed.Filter());
  std::vector<std::exception_ptr> errors(slices);
  const unsigned count = SliceThreadCount(threads, slices - 1);
  const SliceRun run = RunSlices(slices - 1, count == 0 ? 1 : count, {}, [&] {
    return [&](uint64_t index) {
      const size_t slice = static_cast<size_t>(index) + 1;
      try {
        source.VisitSlice(slice, [&](const Triangle* t, size_t n) {
          parts[slice].Add(t, n);
        });
        return true;
      } catch (...) {
        errors[slice] = std::current_exception();
        return false;
      }
    };
  });
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
  for (const std::exception_ptr& error : run.thread_errors)
    if (error) std::rethrow_exception(error);
  OutlinePoints all = seed;
  for (size_t slice = 1; slice < slices; ++slice) all.Add(parts[slice]);
  return all.Points();
}

}  // namespace tarvenholm
