#include "app/body_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "mesh/placed_source.h"

namespace tarvenholm {
namespace {

// A unit cube at the origin that counts the slices read from it.
class CountedCube : public TriangleSource {
 public:
  CountedCube() {
    const Vector3 c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    for (const auto& f : faces) {
      triangles_.push_back({c[f[0]], c[f[1]], c[f[2]]});
      triangles_.push_back({c[f[0]], c[f[2]], c[f[3]]});
    }
  }
  size_t TriangleCount() const override { return triangles_.size(); }
  size_t SliceCount() const override { return 1; }
  void VisitSlice(size_t, const Visitor& visit) const override {
    ++reads;
    visit(triangles_.data(), triangles_.size());
  }
  mutable std::atomic<int> reads{0};

 private:
  TriangleList triangles_;
};

// The extent of a view's rings.
struct Extent {
  double lo_u = 1e300, hi_u = -1e300, lo_v = 1e300, hi_v = -1e300;
};

Extent ExtentOf(const std::vector<Ring>& rings) {
  Extent e;
  for (const Ring& ring : rings)
    for (const Point2& q : ring) {
      e.lo_u = std::min(e.lo_u, q.X);
      e.hi_u = std::max(e.hi_u, q.X);
      e.lo_v = std::min(e.lo_v, q.Y);
      e.hi_v = std::max(e.hi_v, q.Y);
    }
  return e;
}

TEST(BodyDrawingTest, OutlinesAMeshPlacedManyTimesOncePerTurn) {
  const auto cube = std::make_shared<CountedCube>();
  // Three placements side by side along x, and a fourth turned a quarter
  // about z (x to y, y to -x) and moved to x = 10: two turns.
  const std::vector<std::vector<double>> transforms = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
      {1, 0, 0, 0, 1, 0, 0, 0, 1, 3, 0, 0, 1},
      {1, 0, 0, 0, 1, 0, 0, 0, 1, 6, 0, 0, 1},
      {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0, 1}};
  std::vector<std::unique_ptr<PlacedSource>> placed;
  std::vector<BodyToDraw> bodies;
  for (const auto& t : transforms) {
    placed.push_back(std::make_unique<PlacedSource>(cube, t));
    bodies.push_back({"Cube", placed.back().get(), {}});
  }
  DrawingInput drawing;
  AddDrawingBodies(drawing, bodies, 1);
  ASSERT_EQ(4u, drawing.bodies.size());
  // Two passes (box and outline) for each turn.
  EXPECT_EQ(4, cube->reads.load());
  // Each placement's plan outline is the cube's square at its place.
  const double starts[4] = {0, 3, 6, 9};
  for (size_t b = 0; b < 4; ++b) {
    SCOPED_TRACE(b);
    const Extent e = ExtentOf(drawing.bodies[b].outlines[2]);
    // Within the cells of half a pixel the outline is traced on.
    const double cell = 0.5 / DrawingScale(drawing);
    EXPECT_NEAR(starts[b], e.lo_u, 2 * cell);
    EXPECT_NEAR(starts[b] + 1, e.hi_u, 2 * cell);
    EXPECT_NEAR(0, e.lo_v, 2 * cell);
    EXPECT_NEAR(1, e.hi_v, 2 * cell);
  }
}

}  // namespace
}  // namespace tarvenholm
