/*
 * Compares a PlacedSource with TransformPoint applied directly to the same mesh, and checks that a
 * transform that is too short is refused. Read gathers the slices back into one list, so triangles
 * lost, doubled or out of order show up as well.
 */
#include "mesh/placed_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/transform.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

// Copies each run inside the callback, since the source may reuse its buffer for the next one.
TriangleList Read(const TriangleSource& source) {
  TriangleList out;
  for (size_t s = 0; s < source.SliceCount(); ++s) {
    source.VisitSlice(s, [&](const Triangle* t, size_t n) {
      out.insert(out.end(), t, t + n);
    });
  }
  return out;
}

// Each vertex is placed as TransformPoint places it, bit for bit, through
// slices longer than the runs the placement works in.
TEST(PlacedSourceTest, PlacesEachVertexAsTheTransformDoes) {
  const TriangleList mesh = testing::MakeTorus({0.5, 0, 0}, 2, 0.5, 300, 120);
  // Guards the test itself: a smaller mesh would not reach past the first slice.
  ASSERT_GT(mesh.size(), TriangleListSource::kSliceTriangles);
  const auto source = std::make_shared<TriangleListSource>(mesh);
  const double c = std::cos(0.4), s = std::sin(0.4);
  struct Case {
    const char* name;
    std::vector<double> xform;
    bool identity;
  };
  const Case cases[] = {
      {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, true},
      {"moved", {1, 0, 0, 0, 1, 0, 0, 0, 1, 3, -2, 0.5, 1}, false},
      {"turned and scaled",
       {c, s, 0, -s, c, 0, 0, 0, 1, 1, 2, 3, 0.001},
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const PlacedSource placed(source, k.xform);
    EXPECT_EQ(k.identity, placed.Identity());
    EXPECT_EQ(mesh.size(), placed.TriangleCount());
    EXPECT_EQ(source->SliceCount(), placed.SliceCount());
    const TriangleList got = Read(placed);
    ASSERT_EQ(mesh.size(), got.size());
    for (size_t i = 0; i < mesh.size(); ++i) {
      // TransformPoint changes its argument in place, so it works on a copy and the mesh stays as
      // the input for the next case.
      Triangle want = mesh[i];
      TransformPoint(want.A, k.xform);
      TransformPoint(want.B, k.xform);
      TransformPoint(want.C, k.xform);
      const Vector3* w[3] = {&want.A, &want.B, &want.C};
      const Vector3* g[3] = {&got[i].A, &got[i].B, &got[i].C};
      for (int k = 0; k < 3; ++k) {
        // Compared without a tolerance, so a different order of the arithmetic that changes a
        // rounding fails here.
        ASSERT_EQ(w[k]->X, g[k]->X) << i;
        ASSERT_EQ(w[k]->Y, g[k]->Y) << i;
        ASSERT_EQ(w[k]->Z, g[k]->Z) << i;
      }
    }
  }
}

TEST(PlacedSourceTest, AShortTransformIsRefused) {
  const auto source = std::make_shared<TriangleListSource>(
      testing::MakeBox({0, 0, 0}, {1, 1, 1}));
  // Eleven values: the nine of the rotation and two of the move, without the last move and the
  // scale. The constructor itself must throw, before a slice is read.
  EXPECT_THROW(PlacedSource(source, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}),
               std::exception);
}

}  // namespace
}  // namespace tarvenholm
