// The convex hull of points in a plane, as drawn for a body's outline.

#ifndef TARVENHOLM_DRAWING_CONVEX_HULL_H_
#define TARVENHOLM_DRAWING_CONVEX_HULL_H_

#include <vector>

namespace tarvenholm {

struct Point2 {
  double X = 0;
  double Y = 0;
};

inline bool operator==(const Point2& a, const Point2& b) {
  return a.X == b.X && a.Y == b.Y;
}

// Returns the corners of the convex hull, counter-clockwise (y up),
// starting from the point with the least x (and least y among those).
// Points on an edge and repeated points are left out. Fewer than three
// distinct points come back as they are, distinct and sorted; all points on
// one line come back as the line's two ends. NaN coordinates are skipped.
std::vector<Point2> ConvexHull(std::vector<Point2> points);

}  // namespace tarvenholm

#endif  // TARVENHOLM_DRAWING_CONVEX_HULL_H_
