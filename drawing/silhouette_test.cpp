#include "drawing/silhouette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvenholm {
namespace {

// The area the rings enclose, filled even-odd (rings apart or nested).
double EvenOddArea(const std::vector<Ring>& rings) {
  double area = 0;
  for (const Ring& ring : rings) {
    double twice = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
      const Point2& a = ring[i];
      const Point2& b = ring[(i + 1) % ring.size()];
      twice += a.X * b.Y - b.X * a.Y;
    }
    area += twice / 2;
  }
  return std::fabs(area);
}

// A flat square [x0, x1] × [y0, y1] at z = 0 as two triangles.
void AddSquare(TriangleList& list, double x0, double y0, double x1, double y1) {
  list.push_back({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}});
  list.push_back({{x0, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
}

TEST(SilhouetteTest, KeepsConcavitiesAndHolesOfThePlan) {
  struct Case {
    const char* shape;
    std::vector<double> squares;  // x0, y0, x1, y1 each
    size_t rings;
    double area;
  };
  const Case kCases[] = {
      {"an L, its notch kept", {0, 0, 4, 1, 0, 1, 1, 4}, 1, 7},
      {"a frame around a hole",
       {0, 0, 4, 1, 0, 3, 4, 4, 0, 1, 1, 3, 3, 1, 4, 3},
       2,
       12},
      {"two squares apart", {0, 0, 1, 1, 3, 0, 4, 1}, 2, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shape);
    TriangleList list;
    for (size_t k = 0; k + 3 < c.squares.size(); k += 4)
      AddSquare(list, c.squares[k], c.squares[k + 1], c.squares[k + 2],
                c.squares[k + 3]);
    const TriangleListSource source(list);
    const ViewOutlines outlines =
        TraceOutlines(source, {0, 0, 0}, {4, 4, 0}, 0.05, 2);
    const std::vector<Ring>& plan = outlines[2];
    EXPECT_EQ(c.rings, plan.size());
    // Cells touched on the edges add at most a cell all round: a length
    // of 16 at most times 0.05.
    EXPECT_NEAR(c.area, EvenOddArea(plan), 16 * 0.05 + 0.05);
    EXPECT_GT(EvenOddArea(plan), c.area - 0.01);
  }
}

TEST(SilhouetteTest, ShowsAPartThinnerThanACell) {
  // A plate 1 mm thick seen edge on in the side view, on 10 cm cells.
  CellGrid grid(0, 0, 0.1, 20, 20);
  grid.Fill({0.5, 1.0}, {1.5, 1.0}, {1.5, 1.001});
  EXPECT_TRUE(grid.At(5, 10));
  EXPECT_TRUE(grid.At(14, 10));
  EXPECT_FALSE(grid.At(5, 11));
  const std::vector<Ring> rings = grid.Trace(0.75);
  ASSERT_EQ(1u, rings.size());
  // Ten cells, and the one its end touches.
  EXPECT_NEAR(0.11, EvenOddArea(rings), 1e-9);
}

}  // namespace
}  // namespace tarvenholm
