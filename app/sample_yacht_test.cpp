// The sample yacht's mast and rudder: closed meshes with the figures the
// sample states, lying clear of the hull so that no volume is counted twice.

#include "app/sample_yacht.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mesh/mesh_measure.h"

namespace tarvenholm {
namespace {

MeshProperties Measure(const TriangleList& mesh) {
  MeshMeasure measure("mesh");
  for (const Triangle& t : mesh) measure.Add(t);
  return measure.Finish();
}

Vector3 Moved(const Vector3& p, double x, double z) {
  return {p.X + x, p.Y, p.Z + z};
}

// Whether `p` lies inside the closed mesh: the parity of the triangles a
// ray from it crosses, in a direction no edge or face of these meshes lies
// along.
bool Inside(const TriangleList& mesh, const Vector3& p) {
  const Vector3 d{0.1234, 0.2345, 0.9641};
  int crossings = 0;
  for (const Triangle& t : mesh) {
    const Vector3 e1{t.B.X - t.A.X, t.B.Y - t.A.Y, t.B.Z - t.A.Z};
    const Vector3 e2{t.C.X - t.A.X, t.C.Y - t.A.Y, t.C.Z - t.A.Z};
    const Vector3 h = Cross(d, e2);
    const double det = Dot(e1, h);
    if (std::abs(det) < 1e-15) continue;
    const Vector3 s{p.X - t.A.X, p.Y - t.A.Y, p.Z - t.A.Z};
    const double u = Dot(s, h) / det;
    const Vector3 q = Cross(s, e1);
    const double v = Dot(d, q) / det;
    const double along = Dot(e2, q) / det;
    if (u >= 0 && v >= 0 && u + v <= 1 && along > 0) ++crossings;
  }
  return crossings % 2 == 1;
}

TEST(SampleYachtTest, MastAndRudderAreMeshesOfTheStatedFigures) {
  const SampleYacht yacht = MakeSampleYacht();
  struct Case {
    std::string name;
    double volume;     // m³
    Vector3 centroid;  // the part's coordinates
    double density;
  };
  const Case kCases[] = {
      {"Mast-1", kMastLength * kMastSection, {0, 0, 6.5}, kAluminiumDensity},
      {"Rudder-1", kRudderVolume, {0.1, 0, -0.55}, kCoredLaminateDensity},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(1u, yacht.meshes.count(c.name));
    const MeshProperties mesh = Measure(yacht.meshes.at(c.name));
    EXPECT_NEAR(c.volume, mesh.volume, 1e-12 * c.volume);
    EXPECT_NEAR(c.centroid.X, mesh.centroid.X, 1e-12);
    EXPECT_NEAR(c.centroid.Y, mesh.centroid.Y, 1e-12);
    EXPECT_NEAR(c.centroid.Z, mesh.centroid.Z, 1e-12 * 6.5);
    const SimNode* node = nullptr;
    for (const SimNode& child : yacht.document.root->children)
      if (child.name == c.name) node = &child;
    ASSERT_NE(nullptr, node);
    ASSERT_TRUE(node->body.has_value());
    EXPECT_NEAR(c.volume, node->body->volume, 1e-12 * c.volume);
    EXPECT_NEAR(c.volume * c.density, *node->density * node->body->volume,
                1e-12 * c.volume * c.density);
  }
}

// Each fin's corners, drawn a micrometre into it, lie outside the hull and
// the keel, and none of theirs inside a fin.
TEST(SampleYachtTest, MastAndRudderLieClearOfTheHull) {
  const SampleYacht yacht = MakeSampleYacht();
  const TriangleList& hull = yacht.meshes.at("Hull-1");
  const TriangleList& keel = yacht.meshes.at("Keel-1");
  struct Case {
    std::string name;
    double x, z;  // the part's placement
  };
  const Case kCases[] = {{"Mast-1", 4.0, 0}, {"Rudder-1", 9.1, -0.9}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TriangleList fin = yacht.meshes.at(c.name);
    for (Triangle& t : fin) {
      t.A = Moved(t.A, c.x, c.z);
      t.B = Moved(t.B, c.x, c.z);
      t.C = Moved(t.C, c.x, c.z);
    }
    const Vector3 middle = Measure(fin).centroid;
    for (const Triangle& t : fin) {
      for (const Vector3& corner : {t.A, t.B, t.C}) {
        const Vector3 p{corner.X + 1e-6 * (middle.X - corner.X),
                        corner.Y + 1e-6 * (middle.Y - corner.Y),
                        corner.Z + 1e-6 * (middle.Z - corner.Z)};
        ASSERT_FALSE(Inside(hull, p)) << p.X << " " << p.Y << " " << p.Z;
        ASSERT_FALSE(Inside(keel, p)) << p.X << " " << p.Y << " " << p.Z;
      }
    }
    for (const TriangleList* other : {&hull, &keel}) {
      for (const Triangle& t : *other) {
        for (const Vector3& corner : {t.A, t.B, t.C})
          ASSERT_FALSE(Inside(fin, corner))
              << corner.X << " " << corner.Y << " " << corner.Z;
      }
    }
  }
}

}  // namespace
}  // namespace tarvenholm
