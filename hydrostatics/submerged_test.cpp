/*
 * Checks submerged volumes, waterplane areas, centroids and second moments against closed formulas
 * for boxes, prisms and an octahedron, and against a second calculation for tilted curved meshes.
 * The tests build a mesh with a generator and pass it to the two free functions, which integrate
 * it afresh at every call; the two-pontoon test instead fills one accumulator with two meshes
 * before reading it. Figures then go to a comparison whose tolerance grows with a size of the
 * problem. A slicing helper rebuilds volume from waterplane sections, so the two halves of the
 * integrator check one another.
 */
#include "hydrostatics/submerged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/mesh_check.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::Diagonals;
using testing::MakeBox;
using testing::MakeOctahedron;
using testing::MakePrism;
using testing::MakeTorus;
using testing::MakeUvSphere;
using testing::Moved;

constexpr double kPi = 3.14159265358979323846;

// Within `relative` of `expected`, measured against `scale` (a size of the
// problem) so that figures that should be 0 are compared sensibly.
void ExpectClose(double expected, double actual, double scale,
                 double relative = 1e-9) {
  // The tolerance is absolute: a scale of 0 would demand exact equality, so callers whose expected
  // value can be 0 pass a size that stays positive.
  EXPECT_NEAR(expected, actual, relative * scale);
}

// One box from corner lo to corner hi. The grid counts and diagonals change only the
// triangulation, so they take no part in the expected figures.
struct BoxCase {
  const char* name;
  Vector3 lo;
  Vector3 hi;
  int nx, ny, nz;
  Diagonals diagonals;
  double waterplane_z;
};

TEST(SubmergedTest, BoxMatchesClosedForms) {
  const BoxCase kCases[] = {
      {"unit box at half height",
       {0, 0, 0},
       {1, 1, 1},
       1,
       1,
       1,
       Diagonals::kRising,
       0.5},
      {"barge away from the origin",
       {12, -3, -1},
       {22, 1, 0.5},
       1,
       1,
       1,
       Diagonals::kFalling,
       -0.2},
      {"fine grid, plane between grid levels",
       {-5, -1.5, 0},
       {5, 1.5, 2},
       7,
       5,
       9,
       Diagonals::kAlternating,
       0.731},
      {"plane on a grid level of the sides",
       {-5, -1.5, 0},
       {5, 1.5, 2},
       3,
       4,
       8,
       Diagonals::kAlternating,
       0.5},
      {"plane on the top face",
       {0, 0, 0},
       {2, 3, 1},
       2,
       2,
       2,
       Diagonals::kRising,
       1},
      {"plane on the bottom face",
       {0, 0, 0},
       {2, 3, 1},
       2,
       2,
       2,
       Diagonals::kRising,
       0},
      {"wholly below the plane",
       {1, 2, 3},
       {2, 4, 7},
       1,
       1,
       1,
       Diagonals::kRising,
       9},
      {"wholly above the plane",
       {1, 2, 3},
       {2, 4, 7},
       1,
       1,
       1,
       Diagonals::kRising,
       -1},
  };
  for (const BoxCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const TriangleList box = MakeBox(c.lo, c.hi, c.nx, c.ny, c.nz, c.diagonals);
    const double length = c.hi.X - c.lo.X;
    const double beam = c.hi.Y - c.lo.Y;
    // Clamping the plane to the box gives one depth formula for cut, dry and sunken boxes. The
    // barge has its plane at -0.2 and bottom at -1, so depth is 0.8 and volume 10 × 4 × 0.8 = 32.
    // A plane at 9 over a box from 3 to 7 gives top 7 and depth 4; a plane at -1 gives top 3 and
    // depth 0.
    const double top = std::min(std::max(c.waterplane_z, c.lo.Z), c.hi.Z);
    const double depth = top - c.lo.Z;
    // A face in the plane belongs to the section just below it: the top
    // face does, the bottom face does not.
    const bool cut = c.waterplane_z > c.lo.Z && c.waterplane_z <= c.hi.Z;
    const double xc = (c.lo.X + c.hi.X) / 2;
    const double yc = (c.lo.Y + c.hi.Y) / 2;
    // The whole box's volume, not the wet part's, so the tolerance stays positive when nothing is
    // submerged.
    const double scale = length * beam * (c.hi.Z - c.lo.Z);

    const SubmergedPart part = ComputeSubmerged(box, c.waterplane_z);
    ExpectClose(length * beam * depth, part.Volume, scale);
    // With no wet volume the centroid stays at its default (0, 0, 0), which the midpoint formulas
    // below do not describe.
    if (depth > 0) {
      ExpectClose(xc, part.Centroid.X, length);
      ExpectClose(yc, part.Centroid.Y, length);
      ExpectClose((c.lo.Z + top) / 2, part.Centroid.Z, length);
    }

    const WaterplaneSection section = ComputeWaterplane(box, c.waterplane_z);
    const double area = cut ? length * beam : 0;
    const double area_scale = length * beam;
    ExpectClose(area, section.Area, area_scale);
    if (cut) {
      ExpectClose(xc, section.CenterOfFlotation.X, length);
      ExpectClose(yc, section.CenterOfFlotation.Y, length);
      // Exact equality holds because the plane's height is passed through to the result without
      // arithmetic.
      EXPECT_EQ(c.waterplane_z, section.CenterOfFlotation.Z);
    }
    const double i_scale = area_scale * (length * length + beam * beam);
    // A rectangle's second moment takes the cube of the side across the axis. For the barge, 10
    // long and 4 wide, Ixx is 10 × 64 / 12 ≈ 53.3 and Iyy is 4 × 1000 / 12 ≈ 333.3, so swapped
    // axes would show.
    ExpectClose(cut ? length * beam * beam * beam / 12 : 0, section.Ixx,
                i_scale);
    ExpectClose(cut ? beam * length * length * length / 12 : 0, section.Iyy,
                i_scale);
    // The product vanishes because the rectangle is symmetric about axes parallel to x and y
    // through its centre.
    ExpectClose(0, section.Ixy, i_scale);
  }
}

TEST(SubmergedTest, VerticalPrismHasItsPolygonsAreaAndMoments) {
  struct Case {
    int sides;
    double cx, cy, radius, z0, z1, waterplane_z;
  };
  const Case kCases[] = {
      {3, 0, 0, 1, 0, 1, 0.25},
      {5, 3, -2, 0.7, -1, 1, 0.1},
      {8, -4, 1, 2, 0, 3, 2.9},
      {64, 0.5, 0.5, 1.2, -0.5, 0.5, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sides);
    const TriangleList prism =
        MakePrism(c.cx, c.cy, c.radius, c.sides, c.z0, c.z1);
    // The angle one side subtends at the centre. The polygon splits into that many equal
    // triangles, each of area r² sin(a) / 2. For three sides and radius 1 the area is about 1.299
    // and the moment below about 0.162.
    const double a = 2 * kPi / c.sides;
    const double r2 = c.radius * c.radius;
    const double area = c.sides * r2 * std::sin(a) / 2;
    // Half the polar moment of the polygon's triangles about its centre;
    // a regular polygon's second moment is the same about every axis.
    const double moment =
        c.sides * r2 * r2 * std::sin(a) * (2 + std::cos(a)) / 24;
    // There is no clamping here, so a new case must keep its plane above z0 and no higher than z1.
    const double depth = c.waterplane_z - c.z0;

    const SubmergedPart part = ComputeSubmerged(prism, c.waterplane_z);
    ExpectClose(area * depth, part.Volume, area * (c.z1 - c.z0));
    ExpectClose((c.z0 + c.waterplane_z) / 2, part.Centroid.Z, c.radius);

    const WaterplaneSection section = ComputeWaterplane(prism, c.waterplane_z);
    ExpectClose(area, section.Area, area);
    ExpectClose(c.cx, section.CenterOfFlotation.X, c.radius);
    ExpectClose(c.cy, section.CenterOfFlotation.Y, c.radius);
    ExpectClose(moment, section.Ixx, moment);
    ExpectClose(moment, section.Iyy, moment);
    ExpectClose(0, section.Ixy, moment);
  }
}

TEST(SubmergedTest, SeparateHullsAddTheParallelAxisTerm) {
  // Two pontoons of length 8 and beams 1 and 0.5, their centre lines at
  // y = -2 and y = 3.
  const double length = 8;
  const TriangleList port = MakeBox({0, -2.5, 0}, {8, -1.5, 1});
  const TriangleList starboard = MakeBox({0, 2.75, 0}, {8, 3.25, 1}, 2, 1, 3);
  const double a1 = length * 1, a2 = length * 0.5;
  const double area = a1 + a2;
  // Area-weighted mean of the centre lines: (8 × -2 + 4 × 3) / 12 = -1/3.
  const double yf = (a1 * -2 + a2 * 3) / area;
  // Each pontoon gives its own length × beam³ / 12, with 0.125 being 0.5³, plus its area times the
  // squared distance to the common centroid. The distances are 5/3 and 10/3, so the sum is about
  // 67.4, of which the pontoons' own terms are only 0.75.
  const double ixx = length * 1 / 12 + a1 * (-2 - yf) * (-2 - yf) +
                     length * 0.125 / 12 + a2 * (3 - yf) * (3 - yf);
  // No transfer term is needed: both pontoons run from x = 0 to 8, so their centroids share x = 4.
  const double iyy = (1 + 0.5) * length * length * length / 12;

  SubmergedIntegrals integrals(0.4, 4, 0);
  integrals.AddMesh(port);
  integrals.AddMesh(starboard);
  const WaterplaneSection section = integrals.Waterplane();
  ExpectClose(area, section.Area, area);
  ExpectClose(4, section.CenterOfFlotation.X, length);
  ExpectClose(yf, section.CenterOfFlotation.Y, length);
  ExpectClose(ixx, section.Ixx, ixx);
  ExpectClose(iyy, section.Iyy, iyy);
  ExpectClose(0, section.Ixy, iyy);

  const SubmergedPart part = integrals.Submerged();
  // Both pontoons have their bottoms at 0 and equal draught, so the volume is 12 × 0.4 = 4.8 and
  // its transverse centroid coincides with the section's.
  ExpectClose(area * 0.4, part.Volume, area);
  ExpectClose(yf, part.Centroid.Y, length);
  ExpectClose(0.2, part.Centroid.Z, 1);

  // The same section from one mesh of both, about another reference point.
  const WaterplaneSection joined =
      ComputeWaterplane(testing::Joined(port, starboard), 0.4);
  // The joined mesh is integrated about the middle of its plan, (4, 0.375), instead of (4, 0). The
  // raw moments in y differ, and agree only once the shift to the centroid is taken out.
  ExpectClose(section.Ixx, joined.Ixx, ixx);
  ExpectClose(section.Iyy, joined.Iyy, iyy);
}

TEST(SubmergedTest, VerticesOnThePlaneCountAsDry) {
  // An octahedron cut through its four equatorial corners is a square
  // pyramid below a square section; cut through a pole it is all or
  // nothing, with no section.
  const double r = 1.5;
  const Vector3 c{2, -1, 3};
  // The centre and radius are exact in binary, so the planes at 1.5, 3 and 4.5 carry no rounding
  // that could move them off the corners.
  const TriangleList mesh = MakeOctahedron(c, r);
  struct Case {
    const char* name;
    double waterplane_z;
    double volume, centroid_z, area, moment;
  };
  // Two pyramids of base 2r² and height r, 4.5 in all for r = 1.5. The lower one has volume 2.25
  // and its centroid a quarter of its height below the base, at 2.625. The square section of side²
  // 2r² has second moment (2r²)² / 12 = r⁴ / 3.
  const double whole = 4 * r * r * r / 3;
  const Case kCases[] = {
      {"equator", c.Z, whole / 2, c.Z - r / 4, 2 * r * r, r * r * r * r / 3},
      {"top pole", c.Z + r, whole, c.Z, 0, 0},
      {"bottom pole", c.Z - r, 0, 0, 0, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const SubmergedPart part = ComputeSubmerged(mesh, k.waterplane_z);
    ExpectClose(k.volume, part.Volume, whole);
    // At the bottom pole the expected 0 is the default centroid, not a height on the solid. It
    // relies on the volume being exactly 0, since even a tiny remainder would lead to a division.
    ExpectClose(k.centroid_z, part.Centroid.Z, r);
    const WaterplaneSection section = ComputeWaterplane(mesh, k.waterplane_z);
    ExpectClose(k.area, section.Area, r * r);
    ExpectClose(k.moment, section.Ixx, r * r * r * r);
    ExpectClose(k.moment, section.Iyy, r * r * r * r);
  }
}

// The same surface triangulated several ways gives the same figures, also
// when the plane passes through a row of vertices.
TEST(SubmergedTest, IsIndependentOfTheTriangulation) {
  // Four layers over a height of 2 put grid levels at -0.5, 0, 0.5, 1 and 1.5, so the box planes
  // below hit an inner level, a gap and the top face.
  const Vector3 lo{-3, -1, -0.5}, hi{4, 1.5, 1.5};
  const std::vector<TriangleList> boxes = {
      MakeBox(lo, hi, 1, 1, 4, Diagonals::kRising),
      MakeBox(lo, hi, 1, 1, 4, Diagonals::kFalling),
      MakeBox(lo, hi, 3, 2, 4, Diagonals::kAlternating),
      testing::SplitAtCentroids(MakeBox(lo, hi, 1, 1, 4, Diagonals::kFalling)),
  };
  const TriangleList torus = Moved(MakeTorus({0, 0, 0}, 2, 0.6, 24, 12),
                                   {0.6, 0.8, 0}, 0.3, {1, 2, 3});
  const std::vector<TriangleList> tori = {torus,
                                          testing::SplitAtCentroids(torus)};
  // 0.0 is a grid level of the boxes' sides; the torus planes include the
  // height of one of its vertices.
  const double vertex_z = torus[17].B.Z;
  const struct {
    const std::vector<TriangleList>* meshes;
    std::vector<double> planes;
  } kGroups[] = {{&boxes, {0.0, 0.3, 1.5}}, {&tori, {3.1, vertex_z, 2.7}}};
  for (const auto& group : kGroups) {
    for (double z : group.planes) {
      SCOPED_TRACE(z);
      const TriangleList& first = group.meshes->front();
      const SubmergedPart p0 = ComputeSubmerged(first, z);
      const WaterplaneSection s0 = ComputeWaterplane(first, z);
      // These two must stop the test: with a plane that misses the mesh, the figures would all be
      // 0 and agree without proving anything.
      ASSERT_GT(p0.Volume, 0);
      ASSERT_GT(s0.Area, 0);
      for (const TriangleList& other : *group.meshes) {
        const SubmergedPart p = ComputeSubmerged(other, z);
        const WaterplaneSection s = ComputeWaterplane(other, z);
        ExpectClose(p0.Volume, p.Volume, p0.Volume, 1e-12);
        ExpectClose(p0.Centroid.X, p.Centroid.X, 10, 1e-12);
        ExpectClose(p0.Centroid.Y, p.Centroid.Y, 10, 1e-12);
        ExpectClose(p0.Centroid.Z, p.Centroid.Z, 10, 1e-12);
        ExpectClose(s0.Area, s.Area, s0.Area, 1e-12);
        ExpectClose(s0.CenterOfFlotation.X, s.CenterOfFlotation.X, 10, 1e-12);
        ExpectClose(s0.CenterOfFlotation.Y, s.CenterOfFlotation.Y, 10, 1e-12);
        ExpectClose(s0.Ixx, s.Ixx, s0.Ixx, 1e-12);
        ExpectClose(s0.Iyy, s.Iyy, s0.Iyy, 1e-12);
        // Scaled by Iyy because the product is 0 for the boxes and would leave no tolerance of its
        // own.
        ExpectClose(s0.Ixy, s.Ixy, s0.Iyy, 1e-12);
      }
    }
  }
}

// Integrates the sections of `mesh` over height, from its lowest vertex up
// to `waterplane_z`: volume and first moments. Between two vertex heights a
// section's area is quadratic in z and its first moments cubic, so
// three-point Gauss-Legendre on each such interval is exact.
SubmergedPart SliceVolume(const TriangleList& mesh, double waterplane_z) {
  std::vector<double> levels;
  for (const Triangle& t : mesh) {
    for (const Vector3* p : {&t.A, &t.B, &t.C}) {
      if (p->Z < waterplane_z) levels.push_back(p->Z);
    }
  }
  // The plane closes the last interval. If no vertex lies below it, it is the single level, the
  // loop has no interval and the volume stays 0.
  levels.push_back(waterplane_z);
  std::sort(levels.begin(), levels.end());
  // Sorting must come first, as unique drops only neighbouring duplicates.
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  // Nodes and weights for the interval -1 to 1, exact up to degree five. Levels 0 and 2 give mid 1
  // and half 1, so sections at about 0.225, 1 and 1.775, with weights adding up to the width, 2.
  const double kNode = std::sqrt(0.6);
  const double kNodes[3] = {-kNode, 0, kNode};
  const double kWeights[3] = {5.0 / 9, 8.0 / 9, 5.0 / 9};
  double volume = 0, mx = 0, my = 0, mz = 0;
  for (size_t i = 0; i + 1 < levels.size(); ++i) {
    const double mid = (levels[i] + levels[i + 1]) / 2;
    const double half = (levels[i + 1] - levels[i]) / 2;
    for (int k = 0; k < 3; ++k) {
      const double z = mid + half * kNodes[k];
      const WaterplaneSection s = ComputeWaterplane(mesh, z);
      const double w = kWeights[k] * half;
      volume += w * s.Area;
      // Area times centroid restores the section's first moment, which is what adds up over
      // height. An empty section has both at 0 and contributes nothing.
      mx += w * s.Area * s.CenterOfFlotation.X;
      my += w * s.Area * s.CenterOfFlotation.Y;
      mz += w * s.Area * z;
    }
  }
  SubmergedPart part;
  part.Volume = volume;
  if (volume > 0) part.Centroid = {mx / volume, my / volume, mz / volume};
  return part;
}

// Slicing uses only the sums over cut edges, while the direct volume uses only the flux through
// wet triangles. An error in one of them therefore shows up as a disagreement.
TEST(SubmergedTest, AgreesWithSlicingTheSameMesh) {
  const struct {
    const char* name;
    TriangleList mesh;
    std::vector<double> planes;
  } kCases[] = {
      {"tilted torus",
       Moved(MakeTorus({0, 0, 0}, 2, 0.7, 32, 16), {0.48, 0.6, 0.64}, 0.9,
             {-1, 0.5, 2}),
       {0.8, 1.9, 2.4, 3.5}},
      {"tilted sphere",
       Moved(MakeUvSphere({0, 0, 0}, 1.3, 20, 11), {1, 0, 0}, 0.35, {4, -3, 0}),
       {-1.1, 0.2, 1.0}},
  };
  for (const auto& c : kCases) {
    for (double z : c.planes) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(z));
      const SubmergedPart exact = ComputeSubmerged(c.mesh, z);
      const SubmergedPart sliced = SliceVolume(c.mesh, z);
      ASSERT_GT(exact.Volume, 0);
      ExpectClose(sliced.Volume, exact.Volume, exact.Volume);
      ExpectClose(sliced.Centroid.X, exact.Centroid.X, 5);
      ExpectClose(sliced.Centroid.Y, exact.Centroid.Y, 5);
      ExpectClose(sliced.Centroid.Z, exact.Centroid.Z, 5);
    }
    // Wholly submerged, the part is the whole solid.
    SCOPED_TRACE(c.name);
    // The plane at 10 must stay above every mesh in the table; then no triangle is cut and whole
    // triangles alone make up the volume.
    EXPECT_NEAR(EnclosedVolume(c.mesh), ComputeSubmerged(c.mesh, 10).Volume,
                1e-12 * EnclosedVolume(c.mesh));
  }
}

}  // namespace
}  // namespace tarvenholm
