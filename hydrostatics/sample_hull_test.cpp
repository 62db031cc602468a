#include "hydrostatics/sample_hull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "hydrostatics/submerged.h"
#include "hydrostatics/testing/floating_fixtures.h"
#include "hydrostatics/testing/level_solver.h"
#include "mesh/mesh_check.h"

namespace tarvenholm {
namespace {

struct Extent {
  Vector3 lo{std::numeric_limits<double>::infinity(),
             std::numeric_limits<double>::infinity(),
             std::numeric_limits<double>::infinity()};
  Vector3 hi{-lo.X, -lo.Y, -lo.Z};
};

Extent ExtentOf(const TriangleList& mesh) {
  Extent e;
  for (const Triangle& t : mesh) {
    for (const Vector3* p : {&t.A, &t.B, &t.C}) {
      e.lo = {std::min(e.lo.X, p->X), std::min(e.lo.Y, p->Y),
              std::min(e.lo.Z, p->Z)};
      e.hi = {std::max(e.hi.X, p->X), std::max(e.hi.Y, p->Y),
              std::max(e.hi.Z, p->Z)};
    }
  }
  return e;
}

TEST(SampleHullTest, MeshesAreClosedOutwardSolids) {
  const TriangleList hull = MakeSampleHull();
  const TriangleList keel = MakeSampleKeel();
  EXPECT_GE(hull.size(), 2000u);
  for (const TriangleList* mesh : {&hull, &keel}) {
    EXPECT_EQ(0, CountUnmatchedEdges(*mesh));
    EXPECT_GT(EnclosedVolume(*mesh), 0);
    // Every triangle faces outward, not just most of them: the volume
    // below any plane never shrinks as the plane rises.
    double previous = 0;
    for (double z = -3; z <= 0.01; z += 0.05) {
      const double v = ComputeSubmerged(*mesh, z).Volume;
      EXPECT_GE(v, previous - 1e-12);
      previous = v;
    }
  }
}

TEST(SampleHullTest, HullAndKeelHaveTheirDocumentedPlace) {
  const Extent hull = ExtentOf(MakeSampleHull());
  EXPECT_DOUBLE_EQ(0, hull.lo.X);
  EXPECT_DOUBLE_EQ(10, hull.hi.X);
  EXPECT_DOUBLE_EQ(-1.5, hull.lo.Y);
  EXPECT_DOUBLE_EQ(1.5, hull.hi.Y);
  EXPECT_DOUBLE_EQ(-1.5, hull.lo.Z);
  EXPECT_DOUBLE_EQ(0, hull.hi.Z);

  const Extent keel = ExtentOf(MakeSampleKeel());
  EXPECT_DOUBLE_EQ(-1.5, keel.hi.Z);
  EXPECT_DOUBLE_EQ(-2.8, keel.lo.Z);
  EXPECT_GT(keel.lo.X, 4);
  EXPECT_LT(keel.hi.X, 6);
  // The fin touches the hull only along the keel line, so no volume counts
  // twice: just above the fin's root, the hull's section is still a line.
  EXPECT_EQ(0, ComputeWaterplane(MakeSampleHull(), -1.5).Area);
}

// The sample yacht with masses in proportion to a real one: a light hull
// and a heavy keel. It floats upright and stable at a sensible draft.
TEST(SampleHullTest, YachtFloatsUprightAndStable) {
  const TriangleList hull = MakeSampleHull();
  const TriangleList keel = MakeSampleKeel();
  const SubmergedPart hull_solid = ComputeSubmerged(hull, 1);
  const SubmergedPart keel_solid = ComputeSubmerged(keel, 1);
  const double hull_mass = 3500, keel_mass = 2500;
  FloatingModel input;
  input.Bodies = {testing::MeshBody("Hull", hull_mass, hull),
                  testing::MeshBody("Keel", keel_mass, keel)};
  const double m = hull_mass + keel_mass;
  // The hull's own mass sits in its shell, a little above its volume's
  // centroid; the keel is solid.
  input.MassCenter = {
      (hull_mass * hull_solid.Centroid.X + keel_mass * keel_solid.Centroid.X) /
          m,
      0,
      (hull_mass * (hull_solid.Centroid.Z + 0.2) +
       keel_mass * keel_solid.Centroid.Z) /
          m};
  const testing::FloatResult r = testing::SolveFloating(input);
  const double hull_depth = 1.5;
  const double draft_in_hull = r.WaterplaneZ + hull_depth;
  EXPECT_GT(draft_in_hull, 0.2 * hull_depth);
  EXPECT_LT(draft_in_hull, 0.6 * hull_depth);
  EXPECT_GT(r.GMTransverse, 0);
  EXPECT_NEAR(m, r.Displacement, 1e-6 * m);
  EXPECT_NEAR(0, r.CenterOfBuoyancy.Y, 1e-9);
}

}  // namespace
}  // namespace tarvenholm
