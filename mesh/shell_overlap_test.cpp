#include "mesh/shell_overlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "mesh/exact_predicates.h"
#include "mesh/shell_split.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::Joined;
using testing::MakeBox;

// Points that lie in one plane or on one line only in exact arithmetic:
// the centroid of a triangle of awkward coordinates, which no double holds,
// and the midpoint of its edge.
TEST(ExactPredicatesTest, SignsAreExactWhereRoundingHidesThem) {
  const Vector3 a{0.1, 0.2, 0.3}, b{1.7, -0.3, 2.9}, c{-4.1, 0.55, 1.0 / 3};
  const MeanPoint centroid{{a, b, c}, 3};
  const MeanPoint midpoint{{a, b}, 2};
  EXPECT_EQ(0, Orient3d(a, b, c, centroid));
  EXPECT_EQ(0, Orient2d(a, b, midpoint, 0, 1));
  EXPECT_EQ(0, Orient2d(a, b, midpoint, 1, 2));
  // One unit in the last place off the plane through three points of the
  // plane z = x + y, on either side.
  const Vector3 p{0.5, 0.25, 0.75}, q{1e9, 3, 1e9 + 3}, r{-7, 0.5, -6.5};
  const Vector3 on{1, 2, 3};
  const Vector3 above{1, 2, std::nextafter(3.0, 4.0)};
  const Vector3 below{1, 2, std::nextafter(3.0, 2.0)};
  EXPECT_EQ(0, Orient3d(p, q, r, on));
  EXPECT_EQ(-Orient3d(p, q, r, below), Orient3d(p, q, r, above));
  EXPECT_NE(0, Orient3d(p, q, r, above));
  EXPECT_EQ(Orient3d(p, q, r, above), Orient3d(p, q, r, MeanPoint{{above}, 1}));
}

// Shells that share a face or an edge come apart where the k-th triangle to
// run an edge one way meets the k-th to run it back, however the edges are
// shared out over threads or passes.
TEST(ShellSplitTest, EveryWayOfAddingGivesTheSameShells) {
  const TriangleList cube = MakeBox({0, 0, 0}, {1, 1, 1});
  // The cube, a box sharing its face at x = 0, a cube touching the box
  // along an edge, and a triangle that is one point.
  TriangleList mesh = Joined(Joined(cube, MakeBox({0, 0, 0}, {2, 1, 1})),
                             MakeBox({2, 1, 0}, {3, 2, 1}));
  mesh.push_back({{5, 5, 5}, {5, 5, 5}, {5, 5, 5}});
  std::vector<int64_t> expected(mesh.size(), -1);
  for (size_t i = 0; i + 1 < mesh.size(); ++i)
    expected[i] = static_cast<int64_t>(i / 12);
  ShellSplit one_by_one;
  for (size_t i = 0; i < mesh.size(); ++i)
    one_by_one.Add(mesh[i], static_cast<int64_t>(i) + 1);
  EXPECT_EQ(expected, one_by_one.ShellOf());
  for (int threads : {1, 4}) {
    ShellSplit all;
    all.AddAll(mesh, threads);
    EXPECT_EQ(expected, all.ShellOf()) << threads << " threads";
  }
  ShellSplit passes(static_cast<int64_t>(mesh.size()));
  for (int part = 0; part < 3; ++part) {
    for (size_t i = 0; i < mesh.size(); ++i)
      passes.Add(mesh[i], static_cast<int64_t>(i) + 1, part, 3);
    passes.EndPass();
  }
  EXPECT_EQ(expected, passes.ShellOf());
  // The box's face at x = 0 (triangles 17 and 18) repeats the cube's (5
  // and 6); the point repeated belongs to no shell.
  const ShellFindings found = passes.Finish({{17, 5}, {18, 6}, {37, 37}});
  EXPECT_EQ(3, found.shells);
  EXPECT_EQ(2, found.repeats);
  EXPECT_EQ(17, found.repeat);
  EXPECT_EQ(5, found.repeated);
  EXPECT_EQ(0, found.written_twice);
  // Written again, the cube is a shell of repeats.
  ShellSplit again;
  const TriangleList twice = Joined(mesh, cube);
  std::vector<std::pair<int64_t, int64_t>> repeats = {{17, 5}, {18, 6}};
  for (int64_t i = 0; i < 12; ++i) repeats.emplace_back(38 + i, 1 + i);
  again.AddAll(twice, 2);
  EXPECT_EQ(38, again.Finish(repeats).written_twice);
  EXPECT_EQ(1, again.Finish(repeats).written_twice_of);
}

ShellOverlap OverlapOf(const TriangleList& mesh) {
  ShellSplit split;
  for (size_t i = 0; i < mesh.size(); ++i)
    split.Add(mesh[i], static_cast<int64_t>(i) + 1);
  return FindShellOverlap(mesh, split.ShellOf());
}

TEST(ShellOverlapTest, FindsShellsThatCrossOrLieInsideAnother) {
  const TriangleList cube = MakeBox({0, 0, 0}, {1, 1, 1});
  struct Case {
    const char* name;
    TriangleList mesh;
    int64_t shells, crossing, crossed, inner, outer;
  };
  const Case kCases[] = {
      {"one cube", cube, 1, 0, 0, 0, 0},
      {"apart", Joined(cube, MakeBox({3, 0, 0}, {4, 1, 1})), 2, 0, 0, 0, 0},
      // Face to face, and edge to edge: they touch, no more.
      {"side by side", Joined(cube, MakeBox({1, 0, 0}, {2, 1, 1})), 2, 0, 0, 0,
       0},
      {"along an edge", Joined(cube, MakeBox({1, 1, 0}, {2, 2, 1})), 2, 0, 0, 0,
       0},
      // Half in each other: the first crossing pair by triangle number.
      {"crossing", Joined(cube, MakeBox({0.5, 0.25, 0.25}, {1.5, 0.75, 0.75})),
       2, 7, 13, 0, 0},
      // The cube inside a box twice its length that shares its face at x =
      // 0: every vertex of the cube lies on the box, its centroids decide.
      {"sharing a face", Joined(cube, MakeBox({0, 0, 0}, {2, 1, 1})), 2, 0, 0,
       1, 2},
      // Overlapping in [0.5, 1]^2 x [0, 1], the boxes' faces in the same
      // planes and their diagonals meeting on the lines where the surfaces
      // cross, so that no edge passes through the inside of a triangle.
      {"partly inside, no crossing",
       Joined(cube, MakeBox({0.5, 0.5, 0}, {1.5, 1.5, 1})), 2, 0, 0, 1, 2},
      {"strictly inside",
       Joined(cube, MakeBox({0.25, 0.25, 0.25}, {0.75, 0.75, 0.75})), 2, 0, 0,
       2, 1},
      // The same cube split otherwise: its surface lies on the first's.
      {"the same region", Joined(cube, testing::SplitAtCentroids(cube)), 2, 0,
       0, 1, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ShellOverlap found = OverlapOf(c.mesh);
    EXPECT_EQ(c.shells, found.shells);
    EXPECT_EQ(c.crossing, found.crossing);
    EXPECT_EQ(c.crossed, found.crossed);
    EXPECT_EQ(c.inner, found.inner);
    EXPECT_EQ(c.outer, found.outer);
  }
}

// Tori fine enough that their triangles fill several slices and the grid's
// cells spread over every part: their shells as adding the triangles one by
// one finds them, the first crossing pair of many (as found
// by testing the candidate pairs one after another, in order) and the
// verdict on tori linked without touching, on any number of threads.
TEST(ShellOverlapTest, ThreadsFindTheSameFirstCrossing) {
  const TriangleList torus = testing::MakeTorus({0, 0, 0}, 3, 1, 160, 128);
  struct Case {
    const char* name;
    TriangleList mesh;
    int64_t crossing, crossed;
  };
  const Case kCases[] = {
      {"crossing",
       Joined(torus, testing::Moved(torus, {0, 0, 1}, 0.3, {2, 0, 0.25})), 513,
       81289},
      {"linked",
       Joined(torus,
              testing::Moved(torus, {1, 0, 0}, std::acos(0.0), {3, 0, 0})),
       0, 0},
  };
  for (const Case& c : kCases) {
    ShellSplit split, one_by_one;
    split.AddAll(c.mesh, 4);
    for (size_t i = 0; i < c.mesh.size(); ++i)
      one_by_one.Add(c.mesh[i], static_cast<int64_t>(i) + 1);
    const std::vector<int64_t> shell_of = split.ShellOf();
    EXPECT_EQ(one_by_one.ShellOf(), shell_of) << c.name;
    for (const int threads : {1, 3, 8}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads));
      const ShellOverlap found = FindShellOverlap(c.mesh, shell_of, threads);
      EXPECT_EQ(2, found.shells);
      EXPECT_EQ(c.crossing, found.crossing);
      EXPECT_EQ(c.crossed, found.crossed);
      EXPECT_EQ(0, found.inner);
    }
  }
}

TEST(ShellOverlapTest, TheNoteNamesWhatWasFound) {
  const TriangleList cube = MakeBox({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(
      "hull.stl: shells 1 and 2 of the mesh cross: triangles 7 and 13 pass "
      "through each other; a region inside both shells counts once for each.",
      OverlapNote("hull.stl",
                  OverlapOf(Joined(
                      cube, MakeBox({0.5, 0.25, 0.25}, {1.5, 0.75, 0.75})))));
  EXPECT_EQ(
      "hull.stl: part of shell 2 (from triangle 13) of the mesh lies inside "
      "shell 1 "
      "(from triangle 1); the region inside both counts once for each.",
      OverlapNote("hull.stl",
                  OverlapOf(Joined(
                      cube, MakeBox({0.25, 0.25, 0.25}, {0.75, 0.75, 0.75})))));
  EXPECT_EQ("hull.stl: no two of the mesh's 2 shells overlap.",
            OverlapNote("hull.stl", OverlapOf(Joined(
                                        cube, MakeBox({3, 0, 0}, {4, 1, 1})))));
  EXPECT_EQ("hull.stl: the mesh is one shell; none overlap.",
            OverlapNote("hull.stl", OverlapOf(cube)));
}

}  // namespace
}  // namespace tarvenholm
