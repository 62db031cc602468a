#include "hydrostatics/plane_integrals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hydrostatics/submerged.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::MakeBox;
using testing::MakeUvSphere;

PlaneIntegrals Below(const TriangleList& mesh, const WaterPlane& plane) {
  const TriangleListSource source(mesh);
  PlaneEvaluator evaluator({&source});
  return evaluator.Evaluate(plane);
}

// A level plane gives the figures of the level cut, the section's moments
// taken about the plane's origin.
TEST(PlaneIntegralsTest, LevelPlaneAgreesWithTheLevelCut) {
  const TriangleList meshes[] = {MakeBox({12, -3, -1}, {22, 1, 0.5}, 3, 2, 2),
                                 MakeUvSphere({1, 2, 0.3}, 1.5, 24, 12)};
  for (const TriangleList& mesh : meshes) {
    const double z = 0.1;
    const PlaneIntegrals s = Below(mesh, WaterPlane::Level(z, 4, -1));
    const SubmergedPart part = ComputeSubmerged(mesh, z);
    const WaterplaneSection section = ComputeWaterplane(mesh, z);
    ASSERT_GT(s.Volume, 0);
    EXPECT_NEAR(part.Volume, s.Volume, 1e-12 * part.Volume);
    EXPECT_NEAR(part.Centroid.X, 4 + s.Vx / s.Volume, 1e-10);
    EXPECT_NEAR(part.Centroid.Y, -1 + s.Vy / s.Volume, 1e-10);
    EXPECT_NEAR(part.Centroid.Z, z + s.Vw / s.Volume, 1e-10);
    EXPECT_NEAR(section.Area, s.Area, 1e-12 * section.Area);
    const double xf = s.Ax / s.Area, yf = s.Ay / s.Area;
    EXPECT_NEAR(section.CenterOfFlotation.X, 4 + xf, 1e-10);
    EXPECT_NEAR(section.CenterOfFlotation.Y, -1 + yf, 1e-10);
    EXPECT_NEAR(section.Ixx, s.Ayy - s.Area * yf * yf, 1e-9);
    EXPECT_NEAR(section.Iyy, s.Axx - s.Area * xf * xf, 1e-9);
    EXPECT_NEAR(section.Ixy, s.Axy - s.Area * xf * yf, 1e-9);
  }
}

// A box L × B floating at draft T: the wetted area is L B + 2 (L + B) T.
TEST(PlaneIntegralsTest, WettedAreaOfALevelBox) {
  const double L = 10, B = 4, T = 1.5;
  const PlaneIntegrals s =
      Below(MakeBox({0, 0, 0}, {L, B, 3}, 4, 3, 2), WaterPlane::Level(T));
  EXPECT_NEAR(L * B + 2 * (L + B) * T, s.WettedArea, 1e-12);
  EXPECT_NEAR(L * B * T, s.Volume, 1e-12);
  EXPECT_EQ(0, s.MinX);
  EXPECT_EQ(L, s.MaxX);
  EXPECT_EQ(0, s.MinY);
  EXPECT_EQ(B, s.MaxY);
  const PlaneIntegrals dry =
      Below(MakeBox({0, 0, 0}, {L, B, 3}), WaterPlane::Level(-1));
  EXPECT_EQ(0, dry.Volume);
  EXPECT_GT(dry.MinX, dry.MaxX);
}

// The cube [-1, 1]³ cut through its centre by a plane tilted by θ about
// the x axis (wall-sided: the plane crosses only the side faces): half the
// volume below, a section 2 × 2/cos θ, and in the plane's frame the
// centroid lies below the origin and off it across the plane.
TEST(PlaneIntegralsTest, TiltedPlaneThroughACube) {
  const double theta = 0.3, c = std::cos(theta), s = std::sin(theta);
  WaterPlane plane;
  plane.U = {1, 0, 0};
  plane.V = {0, c, s};
  plane.N = {0, -s, c};
  const PlaneIntegrals r =
      Below(MakeBox({-1, -1, -1}, {1, 1, 1}, 2, 2, 2), plane);
  EXPECT_NEAR(4, r.Volume, 1e-12);
  EXPECT_NEAR(4 / c, r.Area, 1e-12);
  EXPECT_NEAR(0, r.Ax, 1e-12);
  EXPECT_NEAR(0, r.Ay, 1e-12);
  // The section is 2 long in x and 2/cos θ wide in y.
  EXPECT_NEAR((4 / c) * 4.0 / 12, r.Axx, 1e-12);
  EXPECT_NEAR((4 / c) * (4 / (c * c)) / 12, r.Ayy, 1e-12);
  EXPECT_NEAR(0, r.Vx / r.Volume, 1e-12);
  // Below the plane lies z < y tan θ: the centroid of that part of the
  // cube is (0, tan θ / 3, tan² θ / 6 - 1/2) in the cube's frame.
  const double t = std::tan(theta);
  const Vector3 centroid =
      plane.FromPlane({r.Vx / r.Volume, r.Vy / r.Volume, r.Vw / r.Volume});
  EXPECT_NEAR(t / 3, centroid.Y, 1e-12);
  EXPECT_NEAR(t * t / 6 - 0.5, centroid.Z, 1e-12);
}

// A batch gives each plane what it gives alone, and moving the geometry
// with the plane changes nothing in the plane's frame.
TEST(PlaneIntegralsTest, BatchAndRigidMotion) {
  const TriangleList mesh = MakeUvSphere({0, 0, 0}, 2, 32, 16);
  std::vector<WaterPlane> planes;
  for (double z : {-1.5, 0.0, 0.7}) planes.push_back(WaterPlane::Level(z));
  const TriangleListSource source(mesh);
  PlaneEvaluator evaluator({&source});
  const std::vector<PlaneIntegrals> batch = evaluator.Evaluate(planes);
  EXPECT_EQ(1, evaluator.Passes());
  for (size_t i = 0; i < planes.size(); ++i) {
    const PlaneIntegrals alone = Below(mesh, planes[i]);
    EXPECT_EQ(alone.Volume, batch[i].Volume);
    EXPECT_EQ(alone.Axx, batch[i].Axx);
  }

  TriangleList moved;
  const Vector3 shift{3, -2, 5};
  for (const Triangle& t : mesh) {
    moved.push_back({{t.A.X + shift.X, t.A.Y + shift.Y, t.A.Z + shift.Z},
                     {t.B.X + shift.X, t.B.Y + shift.Y, t.B.Z + shift.Z},
                     {t.C.X + shift.X, t.C.Y + shift.Y, t.C.Z + shift.Z}});
  }
  WaterPlane plane = WaterPlane::Level(0.7);
  plane.Origin = {shift.X, shift.Y, shift.Z + 0.7};
  const PlaneIntegrals at_shift = Below(moved, plane);
  EXPECT_NEAR(batch[2].Volume, at_shift.Volume, 1e-12);
  EXPECT_NEAR(batch[2].Vw, at_shift.Vw, 1e-11);
  EXPECT_NEAR(batch[2].Ayy, at_shift.Ayy, 1e-11);
}

}  // namespace
}  // namespace tarvenholm
