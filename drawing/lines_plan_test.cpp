/*
 * Cuts a closed box of 4 by 2 by 2 with all three families of planes and checks that each cut
 * comes back as one closed polyline of the expected length. Length is compared rather than
 * corners, because a cut also gains points where it crosses the diagonals of the faces.
 */
#include "drawing/lines_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tarvenholm {
namespace {

// A closed box from (0, -1, 0) to (4, 1, 2), outward, as twelve triangles.
TriangleList Box() {
  const Vector3 c[8] = {{0, -1, 0}, {4, -1, 0}, {4, 1, 0}, {0, 1, 0},
                        {0, -1, 2}, {4, -1, 2}, {4, 1, 2}, {0, 1, 2}};
  // Every face winds the same way seen from outside, so each cut segment ends where its neighbour
  // begins, which the chaining relies on.
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  TriangleList list;
  for (const auto& f : faces) {
    list.push_back({c[f[0]], c[f[1]], c[f[2]]});
    list.push_back({c[f[0]], c[f[2]], c[f[3]]});
  }
  return list;
}

// The length of a polyline.
double Length(const std::vector<Point2>& line) {
  double length = 0;
  // A closed line repeats its first point at the end, so its closing edge is counted too.
  for (size_t i = 1; i < line.size(); ++i)
    length += std::hypot(line[i].X - line[i - 1].X, line[i].Y - line[i - 1].Y);
  return length;
}

TEST(LinesPlanTest, CutsAClosedBoxIntoClosedRectangles) {
  const TriangleListSource box(Box());
  LinesRequest request;
  request.aft_x = 0.5;
  request.forward_x = 3.5;
  request.stations = 4;
  request.keel_z = 0;
  request.water_z = 1;
  request.waterline_step = 0.5;
  request.centre_y = 0;
  request.half_beam = 1;
  request.buttocks = 2;
  const LinesPlan plan = TakeLines({&box}, request, 2);
  struct Case {
    const char* family;
    const std::vector<LineCut>& cuts;
    size_t count;
    double perimeter;  // of each cut's one closed polyline
  };
  const Case kCases[] = {
      {"stations across, 2 wide and 2 high", plan.stations, 4, 8},
      // 0.5, 1, 1.5 and 2, the last along the deck's edge: a corner on the
      // plane counts as above it.
      {"waterlines, 4 long and 2 wide", plan.waterlines, 4, 12},
      {"buttocks at -2/3, -1/3, 1/3, 2/3, 4 long and 2 high", plan.buttocks, 4,
       12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.family);
    ASSERT_EQ(c.count, c.cuts.size());
    for (const LineCut& cut : c.cuts) {
      ASSERT_EQ(1u, cut.polylines.size()) << cut.at;
      const std::vector<Point2>& line = cut.polylines[0];
      EXPECT_EQ(line.front(), line.back()) << "closed at " << cut.at;
      EXPECT_NEAR(c.perimeter, Length(line), 1e-9);
    }
  }
  // The end stations lie a millionth of the length 3 inside, at 0.500003 and 3.499997, hence the
  // wider tolerance. The count asserted above makes index 3 valid.
  EXPECT_NEAR(0.5, plan.stations[0].at, 1e-5);
  EXPECT_NEAR(3.5, plan.stations[3].at, 1e-5);
}

}  // namespace
}  // namespace tarvenholm
