/*
 * Compares a placed source with the same mesh put through TransformPoint directly, using exact
 * equality and no tolerance. Read flattens a source into one list in slice order, which lets
 * triangles be matched by index. The box tests work out the expected corners from the placed
 * vertices themselves, and the last test covers a transform that is too short.
 */
#include "mesh/placed_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/transform.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

// Appends on each call, since a slice may reach the visitor in several runs, and copies the
// triangles because the placed source reuses its buffer.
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
  // Guards the premise of the test: a mesh that fits in one slice would not exercise the step from
  // one slice to the next.
  ASSERT_GT(mesh.size(), TriangleListSource::kSliceTriangles);
  const auto source = std::make_shared<TriangleListSource>(mesh);
  const double c = std::cos(0.4), s = std::sin(0.4);
  struct Case {
    const char* name;
    std::vector<double> xform;
    bool identity;
  };
  // The first nine values hold the rotation column by column, then come the shift and the scale.
  // The last case turns by 0.4 radians about z, so (1, 0, 0) becomes (1 + 0.001 c, 2 + 0.001 s,
  // 3).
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
      Triangle want = mesh[i];
      TransformPoint(want.A, k.xform);
      TransformPoint(want.B, k.xform);
      TransformPoint(want.C, k.xform);
      const Vector3* w[3] = {&want.A, &want.B, &want.C};
      const Vector3* g[3] = {&got[i].A, &got[i].B, &got[i].C};
      for (int k = 0; k < 3; ++k) {
        // Stops at the first difference and prints the triangle's index, rather than reporting
        // every later vertex too.
        ASSERT_EQ(w[k]->X, g[k]->X) << i;
        ASSERT_EQ(w[k]->Y, g[k]->Y) << i;
        ASSERT_EQ(w[k]->Z, g[k]->Z) << i;
      }
    }
  }
}

// A known box is moved with a placement that only moves, to the box of the
// placed vertices; a turn or a scale, or a box unknown, gives none.
TEST(PlacedSourceTest, AKnownBoxIsMovedWhenThePlacementOnlyMoves) {
  const TriangleList mesh = testing::MakeTorus({0.5, 0, 0}, 2, 0.5, 30, 12);
  // Starts from a real vertex, as starting from zero would give a wrong corner for a mesh that
  // lies away from the origin.
  Vector3 lo = mesh[0].A, hi = lo;
  for (const Triangle& t : mesh) {
    for (const Vector3& p : {t.A, t.B, t.C}) {
      lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
      hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
    }
  }
  // The same triangles with and without a box, lowest corner first, so that only the box differs
  // between the two sources.
  const auto boxed =
      std::make_shared<TriangleListSource>(mesh, std::vector<Vector3>{lo, hi});
  const auto unboxed = std::make_shared<TriangleListSource>(mesh);
  const double c = std::cos(0.4), s = std::sin(0.4);
  struct Case {
    const char* name;
    std::vector<double> xform;
    bool known;
  };
  // The shifts differ widely in size, so the additions round. Rounded addition still keeps the
  // order of coordinates, which is why the moved corners can be expected to equal the extremes
  // exactly.
  const Case cases[] = {
      {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, true},
      {"moved", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.1, -2e5, 1e-9, 1}, true},
      {"turned", {c, s, 0, -s, c, 0, 0, 0, 1, 0, 0, 0, 1}, false},
      {"scaled", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Without a box in the source, even the identity placement must not make one up.
    EXPECT_TRUE(PlacedSource(unboxed, k.xform).KnownExtremes().empty());
    const std::vector<Vector3> box =
        PlacedSource(boxed, k.xform).KnownExtremes();
    if (!k.known) {
      EXPECT_TRUE(box.empty());
      continue;
    }
    // Read from the source without a box, so the expected corners come from the vertices alone.
    const TriangleList placed = Read(PlacedSource(unboxed, k.xform));
    Vector3 want_lo = placed[0].A, want_hi = want_lo;
    for (const Triangle& t : placed) {
      for (const Vector3& p : {t.A, t.B, t.C}) {
        want_lo = {std::min(want_lo.X, p.X), std::min(want_lo.Y, p.Y),
                   std::min(want_lo.Z, p.Z)};
        want_hi = {std::max(want_hi.X, p.X), std::max(want_hi.Y, p.Y),
                   std::max(want_hi.Z, p.Z)};
      }
    }
    // Asserted before the corners are indexed below.
    ASSERT_EQ(2u, box.size());
    EXPECT_EQ(want_lo.X, box[0].X);
    EXPECT_EQ(want_lo.Y, box[0].Y);
    EXPECT_EQ(want_lo.Z, box[0].Z);
    EXPECT_EQ(want_hi.X, box[1].X);
    EXPECT_EQ(want_hi.Y, box[1].Y);
    EXPECT_EQ(want_hi.Z, box[1].Z);
  }
}

TEST(PlacedSourceTest, AShortTransformIsRefused) {
  const auto source = std::make_shared<TriangleListSource>(
      testing::MakeBox({0, 0, 0}, {1, 1, 1}));
  // Eleven values leave out the z shift and the scale. The constructor itself must throw, through
  // its trial call of TransformPoint, before any triangle is read.
  EXPECT_THROW(PlacedSource(source, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}),
               std::exception);
}

}  // namespace
}  // namespace tarvenholm
