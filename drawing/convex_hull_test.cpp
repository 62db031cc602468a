/*
 * Checks the hull of a rectangle with surplus points, of a scattered set in two orders, and of
 * sets too small or too flat to have an area. Most results are compared as exact sequences, so the
 * starting corner and the direction are tested along with the choice of points.
 */
#include "drawing/convex_hull.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvenholm {
namespace {

// Exact comparison is right here, because the hull's corners are copies of input points and not
// computed values.
MATCHER_P2(IsPoint, x, y, "") { return arg.X == x && arg.Y == y; }

TEST(ConvexHullTest, KeepsTheCornersCounterClockwiseFromTheLeftmost) {
  // A 4 x 2 rectangle with points inside, on its edges and repeated.
  const std::vector<Point2> points = {{2, 1}, {4, 2}, {0, 0}, {2, 0}, {4, 0},
                                      {1, 1}, {0, 2}, {4, 1}, {0, 0}, {3, 2}};
  EXPECT_THAT(ConvexHull(points),
              testing::ElementsAre(IsPoint(0, 0), IsPoint(4, 0), IsPoint(4, 2),
                                   IsPoint(0, 2)));
}

TEST(ConvexHullTest, GivesTheSameHullWhateverTheOrderOfThePoints) {
  std::vector<Point2> points;
  for (int i = 0; i < 40; ++i) {
    const double a = i * 0.7;
    // The radius cycles through 1, 2 and 3 while the angle advances, so many points fall well
    // inside the hull.
    points.push_back({std::cos(a) * (1 + i % 3), std::sin(a) * (1 + i % 3)});
  }
  const std::vector<Point2> hull = ConvexHull(points);
  std::vector<Point2> reversed(points.rbegin(), points.rend());
  EXPECT_EQ(hull, ConvexHull(reversed));
  // Every turn is to the left, and no point lies outside any edge.
  for (size_t i = 0; i < hull.size(); ++i) {
    const Point2& a = hull[i];
    // The index wraps, so the edge from the last corner back to the first is checked too.
    const Point2& b = hull[(i + 1) % hull.size()];
    // The cross product is positive for a point left of the edge a to b and zero on it; the small
    // negative bound leaves room for rounding.
    for (const Point2& p : points)
      EXPECT_GE((b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X), -1e-12);
  }
}

TEST(ConvexHullTest, HandlesDegenerateSets) {
  EXPECT_TRUE(ConvexHull({}).empty());
  EXPECT_THAT(ConvexHull({{1, 1}, {1, 1}}),
              testing::ElementsAre(IsPoint(1, 1)));
  EXPECT_THAT(ConvexHull({{3, 3}, {1, 1}}),
              testing::ElementsAre(IsPoint(1, 1), IsPoint(3, 3)));
  // Points on one line give the line's ends.
  EXPECT_THAT(ConvexHull({{2, 2}, {0, 0}, {3, 3}, {1, 1}}),
              testing::ElementsAre(IsPoint(0, 0), IsPoint(3, 3)));
  // The NaN point is dropped before sorting, which needs a consistent order, and the other three
  // form the triangle.
  EXPECT_THAT(
      ConvexHull({{0, 0}, {NAN, 1}, {1, 0}, {0, 1}}),
      testing::ElementsAre(IsPoint(0, 0), IsPoint(1, 0), IsPoint(0, 1)));
}

}  // namespace
}  // namespace tarvenholm
