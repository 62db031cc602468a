// The points of a body that may be corners of its outline in the drawing's
// views, gathered from a stream of vertices without keeping them all: a
// point within the extremes so far along each axis that lies, in every
// view, well inside the convex hull of the points kept so far (by a
// trillionth of the coordinates' size, far past any rounding of the page's
// coordinates) or exactly on one of its edges along an axis is thrown away
// as it arrives, and the kept ones are thinned the same way now and then.
// The drawing's extents (the extremes along each axis) and outlines (the
// hull of each view in page coordinates) come out the same from the kept
// points as from all of them, bit for bit. Shapes known to lie well
// inside each hull (a box, a diamond, and strips across it) answer most
// points, and whole triangles, without the search of the hull.
//
// The views are those of the drawing: (x, z), (y, z) and (x, y).

#ifndef TARVENHOLM_DRAWING_OUTLINE_POINTS_H_
#define TARVENHOLM_DRAWING_OUTLINE_POINTS_H_

#include <cstddef>
#include <limits>
#include <vector>

#include "base/geometry.h"
#include "drawing/convex_hull.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

class OutlinePoints {
 public:
  OutlinePoints();

  // Points that are not finite are left out, as the drawing leaves them.
  void Add(const Vector3& point);
  void Add(const Triangle* triangles, size_t count);
  void Add(const OutlinePoints& other);

  // No points yet, but dropping what this set's hulls already hold (which
  // this set must then keep).
  OutlinePoints Filter() const;

  // The points kept, thinned once more.
  std::vector<Vector3> Points();

 private:
  struct View {
    int across = 0;
    int up = 0;
    std::vector<Point2> hull;  // counter-clockwise, of the kept points
    double margin = 0;         // how far inside a dropped point must lie
    // A box and a diamond about (cu, cv) well inside the hull, for a quick
    // answer on most points: half sizes (a, b) and (da, db); zero when
    // there is none.
    double cu = 0, cv = 0, a = 0, b = 0, da = 0, db = 0;
    // The hull cut into strips across: in strip k, from u0 + k / per_u on,
    // the heights from low[k] to high[k] lie well inside it (an empty
    // range where that cannot be said).
    double u0 = 0, per_u = 0;
    std::vector<double> low, high;

    // Whether the box [u_lo, u_hi] × [v_lo, v_hi] lies well inside.
    bool Holds(double u_lo, double u_hi, double v_lo, double v_hi) const;
  };

  // `covered`: the views already known to hold the point well inside.
  void Add(const Vector3& point, const bool (&covered)[3]);
  bool Inside(const View& view, const Vector3& p) const;
  void FitShortcuts(View& view) const;
  static void FitStrips(View& view, double distance);
  void Thin();

  View views_[3];
  std::vector<Vector3> kept_;
  size_t thin_at_;
  double size_ = 0;  // the largest coordinate seen, for the margins
  // The last vertices of triangles added, to skip their repeats.
  static constexpr size_t kRecent = 6;
  Vector3 recent_[kRecent] = {{kNone, kNone, kNone}, {kNone, kNone, kNone},
                              {kNone, kNone, kNone}, {kNone, kNone, kNone},
                              {kNone, kNone, kNone}, {kNone, kNone, kNone}};
  size_t next_recent_ = 0;
  // Each axis's extremes among the kept points.
  double lo_[3] = {kNone, kNone, kNone};
  double hi_[3] = {-kNone, -kNone, -kNone};
  static constexpr double kNone = std::numeric_limits<double>::infinity();
};

// The outline points of every triangle of `source`, its slices shared by
// `threads` threads (0: one a processor; mesh/slice_threads.h). Raises the
// source's first error in slice order.
std::vector<Vector3> OutlinePointsOf(const TriangleSource& source,
                                     int threads = 0);

// The two corners, lowest and highest, of the box of the finite vertices of
// `source` (a vertex with a coordinate that is not finite left out, as the
// drawing leaves it): the same extents as OutlinePointsOf's points give,
// from a pass that only compares, or none when the source knows them.
// Empty when no vertex is finite. Threads and errors as OutlinePointsOf.
std::vector<Vector3> ExtremesOf(const TriangleSource& source, int threads = 0);

}  // namespace tarvenholm

#endif  // TARVENHOLM_DRAWING_OUTLINE_POINTS_H_
