/*
 * Tests the edge count and the signed volume on generated boxes whose answers are known by hand.
 */
#include "mesh/mesh_check.h"

#include <gtest/gtest.h>

#include <utility>

#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

TEST(MeshCheckTest, FindsOpenAndFlippedTriangles) {
  const TriangleList box = testing::MakeBox({0, 0, 0}, {2, 1, 1}, 2, 1, 1,
                                            testing::Diagonals::kRising);
  TriangleList open = box;
  // The neighbours' three edges along the missing triangle lose their opposites, hence 3.
  open.pop_back();
  TriangleList flipped = box;
  std::swap(flipped[3].B, flipped[3].C);
  const struct {
    const char* name;
    const TriangleList* mesh;
    int64_t unmatched;
  } kCases[] = {
      {"closed", &box, 0},
      {"one triangle missing", &open, 3},
      // Each of its three edges is now run twice the same way.
      {"one triangle flipped", &flipped, 6},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.unmatched, CountUnmatchedEdges(*c.mesh));
  }
}

TEST(MeshCheckTest, VolumeIsSignedByOrientation) {
  TriangleList box = testing::MakeBox({1, 2, 3}, {3, 5, 7});
  EXPECT_DOUBLE_EQ(24, EnclosedVolume(box));
  // Swapping two corners in every triangle reverses all edges together, so they still match; the
  // volume, 2 * 3 * 4 = 24, only changes sign.
  for (Triangle& t : box) std::swap(t.B, t.C);
  EXPECT_EQ(0, CountUnmatchedEdges(box));
  EXPECT_DOUBLE_EQ(-24, EnclosedVolume(box));
}

}  // namespace
}  // namespace tarvenholm
