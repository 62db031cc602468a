#include "drawing/convex_hull.h"

#include <algorithm>
#include <cmath>

namespace tarvenholm {
namespace {

// Positive when o -> a -> b turns counter-clockwise.
double Cross(const Point2& o, const Point2& a, const Point2& b) {
  return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

}  // namespace

std::vector<Point2> ConvexHull(std::vector<Point2> points) {
  points.erase(std::remove_if(points.begin(), points.end(),
                              [](const Point2& p) {
                                return std::isnan(p.X) || std::isnan(p.Y);
                              }),
               points.end());
  std::sort(points.begin(), points.end(), [](const Point2& a, const Point2& b) {
    return a.X < b.X || (a.X == b.X && a.Y < b.Y);
  });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 3) return points;

  // Andrew's monotone chain: the lower hull left to right, then the upper
  // hull right to left, each dropping points that do not turn left.
  std::vector<Point2> hull(2 * points.size());
  size_t k = 0;
  for (const Point2& p : points) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  const size_t lower = k + 1;
  for (size_t i = points.size() - 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The last point repeats the first.
  hull.resize(k - 1);
  return hull;
}

}  // namespace tarvenholm
