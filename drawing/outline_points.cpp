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

// Whether `q` lies inside the convex polygon `h` (counter-clockwise, three
// corners or more) by more than `margin` from each edge.
bool StrictlyInside(const std::vector<Point2>& h, const Point2& q,
                    double margin) {
  const size_t n = h.size();
  if (n < 3) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Cross(h[i], h[(i + 1) % n], q) <= margin) return false;
  }
  return true;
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
  const double u = Coordinate(p, view.across), v = Coordinate(p, view.up);
  const double du = std::fabs(u - view.cu), dv = std::fabs(v - view.cv);
  if (view.Holds(u, u, v, v)) return true;
  if (du < view.a && dv < view.b) return true;
  if (du * view.db + dv * view.da < view.da * view.db) return true;
  return Covered(view.hull, {u, v}, view.margin);
}

void OutlinePoints::Add(const Vector3& p) {
  const bool none[3] = {false, false, false};
  Add(p, none);
}

void OutlinePoints::Add(const Vector3& p, const bool (&covered)[3]) {
  if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) return;
  size_ = std::max(size_, std::max(std::fabs(p.X),
                                   std::max(std::fabs(p.Y), std::fabs(p.Z))));
  const double c[3] = {p.X, p.Y, p.Z};
  bool within = true;
  for (int axis = 0; axis < 3; ++axis) {
    within = within && c[axis] >= lo_[axis] && c[axis] <= hi_[axis];
  }
  if (within && (covered[0] || Inside(views_[0], p)) &&
      (covered[1] || Inside(views_[1], p)) &&
      (covered[2] || Inside(views_[2], p)))
    return;
  for (int axis = 0; axis < 3; ++axis) {
    lo_[axis] = std::min(lo_[axis], c[axis]);
    hi_[axis] = std::max(hi_[axis], c[axis]);
  }
  kept_.push_back(p);
  if (kept_.size() >= thin_at_) Thin();
}

void OutlinePoints::Add(const Triangle* triangles, size_t count) {
  // Neighbouring triangles share vertices: a vertex just seen is skipped,
  // since a repeat of a point changes nothing.
  auto same = [](const Vector3& a, const Vector3& b) {
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
  };
  for (size_t i = 0; i < count; ++i) {
    const Triangle& t = triangles[i];
    // A triangle whose extent lies in a view's inner box has every vertex
    // well inside that view's hull.
    const double lo[3] = {std::min(t.A.X, std::min(t.B.X, t.C.X)),
                          std::min(t.A.Y, std::min(t.B.Y, t.C.Y)),
                          std::min(t.A.Z, std::min(t.B.Z, t.C.Z))};
    const double hi[3] = {std::max(t.A.X, std::max(t.B.X, t.C.X)),
                          std::max(t.A.Y, std::max(t.B.Y, t.C.Y)),
                          std::max(t.A.Z, std::max(t.B.Z, t.C.Z))};
    bool covered[3];
    for (int v = 0; v < 3; ++v) {
      const View& view = views_[v];
      covered[v] = view.Holds(lo[view.across], hi[view.across], lo[view.up],
                              hi[view.up]);
    }
    if (covered[0] && covered[1] && covered[2]) continue;
    for (const Vector3* p : {&t.A, &t.B, &t.C}) {
      bool repeat = false;
      for (const Vector3& r : recent_) repeat = repeat || same(r, *p);
      if (repeat) continue;
      recent_[next_recent_] = *p;
      next_recent_ = (next_recent_ + 1) % kRecent;
      Add(*p, covered);
    }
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
    FitShortcuts(view);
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

bool OutlinePoints::View::Holds(double u_lo, double u_hi, double v_lo,
                                double v_hi) const {
  if (low.empty()) return false;
  const double first = (u_lo - u0) * per_u, last = (u_hi - u0) * per_u;
  // Also false for NaN.
  if (!(first >= 0 && last < static_cast<double>(low.size()))) return false;
  for (size_t k = static_cast<size_t>(first); k <= static_cast<size_t>(last);
       ++k) {
    if (!(v_lo > low[k] && v_hi < high[k])) return false;
  }
  return true;
}

namespace {

// Strips across a hull for View::Holds.
constexpr size_t kStrips = 256;

// The height of the chain `c` (points by increasing u) at `u` within it.
double ChainAt(const std::vector<Point2>& c, size_t& at, double u) {
  while (at + 2 < c.size() && c[at + 1].X <= u) ++at;
  const Point2 &p = c[at], &q = c[at + 1];
  if (q.X == p.X) return std::max(p.Y, q.Y);
  const double t = std::min(1.0, std::max(0.0, (u - p.X) / (q.X - p.X)));
  return p.Y + t * (q.Y - p.Y);
}

}  // namespace

// The strips: the lower chain of the hull is convex and the upper concave,
// so over a strip the lower is highest and the upper lowest at its ends;
// every edge's line lies outside the hull, so a point that far inside
// heightwise is at least that far over the steepest edge's slope from
// each edge near the strip, and a strip away from every other.
void OutlinePoints::FitStrips(View& view, double distance) {
  view.low.clear();
  view.high.clear();
  const std::vector<Point2>& h = view.hull;
  if (h.size() < 3) return;
  // h[0] is the least u (least v among them); the lower chain runs to the
  // greatest u, the upper one back.
  size_t right = 0;
  for (size_t i = 1; i < h.size(); ++i) {
    if (h[i].X > h[right].X || (h[i].X == h[right].X && h[i].Y < h[right].Y))
      right = i;
  }
  std::vector<Point2> lower(h.begin(), h.begin() + right + 1);
  std::vector<Point2> upper(h.begin() + right, h.end());
  upper.push_back(h[0]);
  std::reverse(upper.begin(), upper.end());
  const double u_lo = h[0].X, u_hi = h[right].X;
  if (!(u_hi > u_lo) || lower.size() < 2 || upper.size() < 2) return;
  const double width = (u_hi - u_lo) / kStrips;
  // The steepest slope of the edges over each strip.
  std::vector<double> steep(kStrips, 0);
  for (const std::vector<Point2>* chain : {&lower, &upper}) {
    for (size_t i = 0; i + 1 < chain->size(); ++i) {
      const Point2 &p = (*chain)[i], &q = (*chain)[i + 1];
      const double slope = q.X == p.X ? std::numeric_limits<double>::infinity()
                                      : std::fabs((q.Y - p.Y) / (q.X - p.X));
      const double a = (std::min(p.X, q.X) - u_lo) / width;
      const double b = (std::max(p.X, q.X) - u_lo) / width;
      const long first = std::max(0L, static_cast<long>(a) - 1);
      const long last =
          std::min(static_cast<long>(kStrips) - 1, static_cast<long>(b) + 1);
      for (long k = first; k <= last; ++k)
        steep[static_cast<size_t>(k)] = std::max(steep[k], slope);
    }
  }
  view.u0 = u_lo;
  view.per_u = 1 / width;
  view.low.assign(kStrips, 0);
  view.high.assign(kStrips, -1);  // empty
  size_t at_low = 0, at_high = 0;
  double low_left = ChainAt(lower, at_low, u_lo);
  double high_left = ChainAt(upper, at_high, u_lo);
  for (size_t k = 0; k < kStrips; ++k) {
    const double u_right = u_lo + width * static_cast<double>(k + 1);
    const double low_right = ChainAt(lower, at_low, u_right);
    const double high_right = ChainAt(upper, at_high, u_right);
    // The strips at the ends stay empty: an edge there may stand upright.
    if (k > 0 && k + 1 < kStrips && std::isfinite(steep[k])) {
      const double margin = distance * (1 + steep[k]);
      view.low[k] = std::max(low_left, low_right) + margin;
      view.high[k] = std::min(high_left, high_right) - margin;
    }
    low_left = low_right;
    high_left = high_right;
  }
}

void OutlinePoints::FitShortcuts(View& view) const {
  view.a = view.b = view.da = view.db = 0;
  // A ten-billionth of the coordinates' size.
  FitStrips(view, 1e-10 * std::max(size_, 1e-300));
  if (view.hull.size() < 3) return;
  double lo_u = view.hull[0].X, hi_u = lo_u, lo_v = view.hull[0].Y, hi_v = lo_v;
  for (const Point2& q : view.hull) {
    lo_u = std::min(lo_u, q.X);
    hi_u = std::max(hi_u, q.X);
    lo_v = std::min(lo_v, q.Y);
    hi_v = std::max(hi_v, q.Y);
  }
  view.cu = (lo_u + hi_u) / 2;
  view.cv = (lo_v + hi_v) / 2;
  const double hu = (hi_u - lo_u) / 2, hv = (hi_v - lo_v) / 2;
  // The largest scale of each shape whose corners lie well inside the
  // hull (twice the margin, so every point between them does too).
  auto fits = [&](double a, double b, bool diamond) {
    const Point2 corners[4] = {diamond ? Point2{view.cu + a, view.cv}
                                       : Point2{view.cu + a, view.cv + b},
                               diamond ? Point2{view.cu, view.cv + b}
                                       : Point2{view.cu - a, view.cv + b},
                               diamond ? Point2{view.cu - a, view.cv}
                                       : Point2{view.cu - a, view.cv - b},
                               diamond ? Point2{view.cu, view.cv - b}
                                       : Point2{view.cu + a, view.cv - b}};
    for (const Point2& c : corners) {
      if (!StrictlyInside(view.hull, c, 2 * view.margin)) return false;
    }
    return true;
  };
  for (const bool diamond : {false, true}) {
    double lo = 0, hi = 1;
    if (!fits(hu * 0.01, hv * 0.01, diamond)) continue;
    lo = 0.01;
    for (int step = 0; step < 12; ++step) {
      const double mid = (lo + hi) / 2;
      if (fits(hu * mid, hv * mid, diamond))
        lo = mid;
      else
        hi = mid;
    }
    if (diamond) {
      view.da = hu * lo;
      view.db = hv * lo;
    } else {
      view.a = hu * lo;
      view.b = hv * lo;
    }
  }
}

std::vector<Vector3> OutlinePoints::Points() {
  if (kept_.size() > 3) Thin();
  return kept_;
}

namespace {

// Slices 0, `step`, 2 `step`, ... of `source`, each added to its own copy
// of `start`, on threads: every triangle, or every `stride`-th. Raises the
// first failure in slice order.
std::vector<OutlinePoints> EachSlice(const TriangleSource& source, int threads,
                                     const OutlinePoints& start, size_t stride,
                                     size_t step = 1) {
  const size_t slices = (source.SliceCount() + step - 1) / step;
  std::vector<OutlinePoints> parts(slices, start);
  std::vector<std::exception_ptr> errors(slices);
  const unsigned count = SliceThreadCount(threads, slices);
  const SliceRun run = RunSlices(slices, count == 0 ? 1 : count, {}, [&] {
    return [&](uint64_t index) {
      const size_t part = static_cast<size_t>(index);
      const size_t slice = part * step;
      try {
        size_t seen = 0;
        source.VisitSlice(slice, [&](const Triangle* t, size_t n) {
          if (stride == 1) {
            parts[part].Add(t, n);
            return;
          }
          for (size_t i = 0; i < n; ++i, ++seen)
            if (seen % stride == 0) parts[part].Add(t + i, 1);
        });
        return true;
      } catch (...) {
        errors[part] = std::current_exception();
        return false;
      }
    };
  });
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
  for (const std::exception_ptr& error : run.thread_errors)
    if (error) std::rethrow_exception(error);
  return parts;
}

// About this many triangles of a large source are taken for the first
// hulls, spread over all of it.
constexpr size_t kSampleTriangles = size_t{1} << 16;

}  // namespace

std::vector<Vector3> OutlinePointsOf(const TriangleSource& source,
                                     int threads) {
  if (source.SliceCount() == 0) return {};
  // Hulls from a sample spread over the source first, so that each slice's
  // pass drops nearly all of its points at once instead of keeping every
  // point of a part of the body its hulls have not reached yet.
  OutlinePoints seed;
  const size_t count = source.TriangleCount();
  if (count > 4 * kSampleTriangles) {
    for (const OutlinePoints& part :
         EachSlice(source, threads, OutlinePoints(), count / kSampleTriangles))
      seed.Add(part);
  }
  OutlinePoints all = seed;
  for (const OutlinePoints& part : EachSlice(source, threads, seed.Filter(), 1))
    all.Add(part);
  return all.Points();
}

std::vector<Vector3> ExtremesOf(const TriangleSource& source, int threads) {
  std::vector<Vector3> known = source.KnownExtremes();
  if (!known.empty()) return known;
  constexpr double kNone = std::numeric_limits<double>::infinity();
  struct Box {
    double lo[3] = {kNone, kNone, kNone};
    double hi[3] = {-kNone, -kNone, -kNone};
  };
  std::vector<Box> boxes(source.SliceCount());
  MeasureEachSlice(boxes.size(), threads, [&](size_t slice) {
    Box& box = boxes[slice];
    source.VisitSlice(slice, [&](const Triangle* t, size_t n) {
      for (size_t i = 0; i < n; ++i) {
        for (const Vector3* p : {&t[i].A, &t[i].B, &t[i].C}) {
          if (!std::isfinite(p->X) || !std::isfinite(p->Y) ||
              !std::isfinite(p->Z))
            continue;
          const double c[3] = {p->X, p->Y, p->Z};
          for (int axis = 0; axis < 3; ++axis) {
            box.lo[axis] = std::min(box.lo[axis], c[axis]);
            box.hi[axis] = std::max(box.hi[axis], c[axis]);
          }
        }
      }
    });
  });
  Box all;
  for (const Box& box : boxes) {
    for (int axis = 0; axis < 3; ++axis) {
      all.lo[axis] = std::min(all.lo[axis], box.lo[axis]);
      all.hi[axis] = std::max(all.hi[axis], box.hi[axis]);
    }
  }
  if (all.lo[0] > all.hi[0]) return {};
  return {{all.lo[0], all.lo[1], all.lo[2]}, {all.hi[0], all.hi[1], all.hi[2]}};
}

}  // namespace tarvenholm
