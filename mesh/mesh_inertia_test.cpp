/*
 * Compares measured second moments with closed forms. Boxes must agree to rounding, while
 * cylinders, spheres and a torus must come within a bound that shrinks with the facet size.
 * Further tests turn and move a box, wind it inward, and make it so large that the sums overflow.
 * The tests go through Measure, and several take their expected tensor from BoxSolid.
 */
#include "mesh/mesh_inertia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/error.h"
#include "mesh/testing/box_inertia.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::BoxSkinMoment;
using testing::BoxSolidPerMass;
using testing::Diagonal;
using testing::Diagonals;
using testing::ExpectTensorNear;
using testing::MakeBox;
using testing::MakePrism;
using testing::MakeTorus;
using testing::MakeUvSphere;
using testing::Moved;

constexpr double kPi = 3.14159265358979323846;

// Calls the overload that takes an origin, so by default the sums are taken from (0, 0, 0) and not
// from a corner of the mesh. The view lives only for this call.
MeshSecondMoments Measure(const TriangleList& mesh, const Vector3& origin = {},
                          int threads = 1) {
  const TriangleListView view(mesh);
  return MeasureSecondMoments(view, origin, threads);
}

// A 2 × 1 × 4 box, per unit density.
constexpr double kA = 2, kB = 1, kC = 4;
// The box runs from (1, 2, 3) to (3, 3, 7), so its centre is (2, 2.5, 5). As that is off the
// coordinate origin, a parallel-axis term left in the tensor would show.
const Vector3 kLo{1, 2, 3}, kHi{1 + kA, 2 + kB, 3 + kC};

// At unit density the mass equals the volume, 2 × 1 × 4 = 8, which scales the tensor per mass. The
// box's edges lie along the axes, so the products of inertia are zero.
Tensor3 BoxSolid() {
  const Tensor3 per_mass = BoxSolidPerMass(kA, kB, kC);
  const double v = kA * kB * kC;
  return Diagonal(v * per_mass[0][0], v * per_mass[1][1], v * per_mass[2][2]);
}

// Cutting a flat face into more triangles leaves the solid unchanged, so the grid, the diagonals,
// the origin of the sums and the number of threads may alter the result by rounding only.
TEST(MeshSecondMomentsTest, ABoxIsExactHoweverItsFacesAreCut) {
  struct Case {
    const char* name;
    int n;
    Diagonals diagonals;
    Vector3 origin;
    int threads;
  };
  const Case kCases[] = {
      {"one cell a face", 1, Diagonals::kRising, {0, 0, 0}, 1},
      {"a grid, checkerboard", 5, Diagonals::kAlternating, {2, 2.5, 5}, 1},
      {"sums from a corner", 3, Diagonals::kFalling, {1, 2, 3}, 1},
      {"on threads", 3, Diagonals::kRising, {0, 0, 0}, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const MeshSecondMoments m = Measure(
        MakeBox(kLo, kHi, c.n, c.n, c.n, c.diagonals), c.origin, c.threads);
    EXPECT_NEAR(kA * kB * kC, m.volume, 1e-12);
    EXPECT_NEAR(2, m.centroid.X, 1e-12);
    EXPECT_NEAR(2.5, m.centroid.Y, 1e-12);
    EXPECT_NEAR(5, m.centroid.Z, 1e-12);
    ExpectTensorNear(BoxSolid(), m.volume_inertia, 1e-12);
    EXPECT_NEAR(2 * (kA * kB + kA * kC + kB * kC), m.area, 1e-12);
    EXPECT_NEAR(5, m.area_centroid.Z, 1e-12);
    // The edge along the tensor's axis goes first in each call, then the other two.
    ExpectTensorNear(
        Diagonal(BoxSkinMoment(kA, kB, kC), BoxSkinMoment(kB, kA, kC),
                 BoxSkinMoment(kC, kA, kB)),
        m.area_inertia, 1e-12);
  }
}

TEST(MeshSecondMomentsTest, TurnsAndMovesWithTheMesh) {
  // About the unit axis (1, 2, 2) / 3 by 0.7 rad: the tensor becomes
  // R I Rᵀ about the moved centre, which carries no parallel-axis term.
  const Vector3 axis{1.0 / 3, 2.0 / 3, 2.0 / 3};
  const double angle = 0.7, c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double x = axis.X, y = axis.Y, z = axis.Z;
  // The matrix of a turn about an axis (Rodrigues' formula). It needs an axis of length 1, as
  // here: 1/9 + 4/9 + 4/9 = 1.
  const double r[3][3] = {
      {t * x * x + c, t * x * y - s * z, t * x * z + s * y},
      {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
      {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
  const Tensor3 body = BoxSolid();
  Tensor3 turned{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l)
          turned[i][j] += r[i][k] * body[k][l] * r[j][l];
  const Vector3 offset{10, -20, 5};
  const MeshSecondMoments m =
      Measure(Moved(MakeBox(kLo, kHi, 2, 2, 2), axis, angle, offset));
  ExpectTensorNear(turned, m.volume_inertia, 1e-12);
  // The expected centre is the box's centre (2, 2.5, 5) turned about the coordinate origin and
  // then shifted by the offset, in that order.
  EXPECT_NEAR(r[0][0] * 2 + r[0][1] * 2.5 + r[0][2] * 5 + offset.X,
              m.centroid.X, 1e-12);

  // About a point off the centre, the parallel-axis terms: the box's
  // centre at (2, 2.5, 5) taken about the origin.
  const Tensor3 about_origin =
      ShiftedTensor(body, kA * kB * kC, Vector3{2, 2.5, 5});
  const double v = kA * kB * kC;
  // For xx the centre lies 2.5² + 5² = 31.25 from the x axis in squared distance, which adds 8 ×
  // 31.25 = 250. The products get -8 × 2 × 2.5 = -40 for xy and -8 × 2.5 × 5 = -100 for yz.
  EXPECT_DOUBLE_EQ(body[0][0] + v * (2.5 * 2.5 + 25), about_origin[0][0]);
  EXPECT_DOUBLE_EQ(-v * 2 * 2.5, about_origin[0][1]);
  EXPECT_DOUBLE_EQ(-v * 2.5 * 5, about_origin[1][2]);
}

TEST(MeshSecondMomentsTest, AnInwardMeshGivesTheSameTensorPerVolume) {
  TriangleList inward = MakeBox(kLo, kHi);
  // Swapping two corners reverses the winding, which turns the sign of the volume and of its
  // moments. Their ratios, the centre and the tensor per volume, stay the same.
  for (Triangle& t : inward) std::swap(t.B, t.C);
  const MeshSecondMoments m = Measure(inward);
  EXPECT_NEAR(-kA * kB * kC, m.volume, 1e-12);
  EXPECT_NEAR(BoxSolid()[2][2] / (kA * kB * kC),
              m.volume_inertia[2][2] / m.volume, 1e-12);
  EXPECT_NEAR(5, m.centroid.Z, 1e-12);
}

// A faceted solid's tensor per volume against the smooth solid's: the
// facets cut the surface by about (π / n)² of the radius, n the facets
// around, which bounds the error of the moments per volume too.
TEST(MeshSecondMomentsTest, FacetedSolidsApproachTheirClosedForms) {
  const double r = 0.8, h = 3, major = 2;
  struct Case {
    const char* name;
    TriangleList mesh;
    int n;
    double volume;  // of the smooth solid
    double xx, zz;  // I / V about the centre, yy = xx
  };
  // The torus passes 64, the smaller of its two facet counts, which gives the wider bound.
  const Case kCases[] = {
      {"cylinder, 64 sides", MakePrism(0, 0, r, 64, 0, h), 64, kPi * r * r * h,
       r * r / 4 + h * h / 12, r * r / 2},
      {"cylinder, 256 sides", MakePrism(0, 0, r, 256, 0, h), 256,
       kPi * r * r * h, r * r / 4 + h * h / 12, r * r / 2},
      {"sphere, 64 by 32", MakeUvSphere({1, 2, 3}, r, 64, 32), 64,
       4 * kPi * r * r * r / 3, 0.4 * r * r, 0.4 * r * r},
      {"sphere, 256 by 128", MakeUvSphere({1, 2, 3}, r, 256, 128), 256,
       4 * kPi * r * r * r / 3, 0.4 * r * r, 0.4 * r * r},
      {"torus, 128 by 64", MakeTorus({0, 0, 1}, major, r, 128, 64), 64,
       2 * kPi * kPi * major * r * r, major * major / 2 + 5 * r * r / 8,
       major * major + 3 * r * r / 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // For 64 facets this is about 0.0024, so the checks below allow about 0.5 percent; for 256
    // facets they allow about 0.03 percent.
    const double facet = (kPi / c.n) * (kPi / c.n);
    const MeshSecondMoments m = Measure(c.mesh, c.mesh.front().A);
    EXPECT_NEAR(c.volume, m.volume, 2 * facet * c.volume);
    EXPECT_NEAR(c.xx, m.volume_inertia[0][0] / m.volume, 2 * facet * c.xx);
    EXPECT_NEAR(c.xx, m.volume_inertia[1][1] / m.volume, 2 * facet * c.xx);
    EXPECT_NEAR(c.zz, m.volume_inertia[2][2] / m.volume, 2 * facet * c.zz);
    EXPECT_NEAR(0, m.volume_inertia[0][1] / m.volume, 1e-12);
    EXPECT_NEAR(0, m.volume_inertia[1][2] / m.volume, 1e-12);
  }
}

TEST(MeshSecondMomentsTest, ASphericalSkinApproachesTwoThirdsOfItsArea) {
  const double r = 1.5;
  const MeshSecondMoments m = Measure(MakeUvSphere({0, 0, 0}, r, 256, 128));
  const double facet = (kPi / 256) * (kPi / 256);
  // The area's bound is relative, while the two below are absolute: the expected moment per area
  // is 2/3 × 1.5² = 1.5, and the bound about 0.0003.
  EXPECT_NEAR(4 * kPi * r * r, m.area, 2 * facet * 4 * kPi * r * r);
  EXPECT_NEAR(2.0 / 3 * r * r, m.area_inertia[0][0] / m.area, 2 * facet);
  EXPECT_NEAR(2.0 / 3 * r * r, m.area_inertia[2][2] / m.area, 2 * facet);
}

TEST(MeshSecondMomentsTest, RefusesCoordinatesTooLargeToSquare) {
  try {
    // The volume's terms multiply three coordinates, and 1e120 cubed is already beyond the largest
    // double, about 1.8e308. The sums stop being finite, and the measurement raises instead of
    // returning them.
    Measure(MakeBox({0, 0, 0}, {1e120, 1e120, 1e120}));
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorKind::kBadInput, error.kind());
    EXPECT_STREQ("the mesh's coordinates are too large for its second moments.",
                 error.what());
  }
}

}  // namespace
}  // namespace tarvenholm
