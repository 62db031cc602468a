#include "mesh/vertex_clustering.h"

#include <gtest/gtest.h>

#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::MakeBox;
using testing::MakeTorus;

// The volume an indexed mesh encloses.
double VolumeOf(const IndexedMesh& mesh) {
  double six_volumes = 0;
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    const Vector3& a = mesh.vertices[mesh.corners[3 * t]];
    const Vector3& b = mesh.vertices[mesh.corners[3 * t + 1]];
    const Vector3& c = mesh.vertices[mesh.corners[3 * t + 2]];
    six_volumes += Dot(a, Cross(b, c));
  }
  return six_volumes / 6;
}

TEST(VertexClusteringTest, MeshesThatFitKeepEveryTriangleWithSharedCorners) {
  const TriangleListSource box(MakeBox({0, 0, 0}, {1, 2, 3}));
  const ClusteredMeshes clustered = ClusterVertices({&box, nullptr}, 100);
  ASSERT_EQ(clustered.meshes.size(), 2u);
  EXPECT_EQ(clustered.cell, 0);
  EXPECT_EQ(clustered.full_triangles, 12u);
  EXPECT_EQ(clustered.meshes[0].TriangleCount(), 12u);
  EXPECT_EQ(clustered.meshes[0].vertices.size(), 8u);
  EXPECT_TRUE(clustered.meshes[1].corners.empty());
}

// A million-triangle torus and a small box share the bound: together they
// stay under it, yet not far under (the grid is the finest that fits), and
// the clustered torus still encloses nearly its volume.
TEST(VertexClusteringTest, ALargeMeshIsClusteredUnderTheBound) {
  const TriangleListSource torus(MakeTorus({0, 0, 0}, 10, 3, 1000, 500));
  const TriangleListSource box(MakeBox({20, 0, 0}, {22, 1, 1}));
  ASSERT_EQ(torus.TriangleCount(), 1000000u);
  constexpr size_t kBound = 200000;
  const ClusteredMeshes clustered = ClusterVertices({&torus, &box}, kBound);
  EXPECT_GT(clustered.cell, 0);
  const size_t kept =
      clustered.meshes[0].TriangleCount() + clustered.meshes[1].TriangleCount();
  EXPECT_LE(kept, kBound);
  EXPECT_GE(kept, kBound / 4);
  EXPECT_GT(clustered.meshes[1].TriangleCount(), 0u);
  const double volume = VolumeOf(clustered.meshes[0]);
  const double exact = 2 * 3.14159265358979 * 3.14159265358979 * 10 * 9;
  EXPECT_NEAR(volume, exact, 0.02 * exact);
}

}  // namespace
}  // namespace tarvenholm
