/*
 * Checks the unit words in both directions, by the scale of the unit each names and by a round
 * trip.
 */
#include "formats/mesh_units.h"

#include <gtest/gtest.h>

namespace tarvenholm {
namespace {

TEST(MeshUnitsTest, EachWordNamesItsScale) {
  EXPECT_EQ(1.0, LengthUnitScale(*MeshUnitOfWord("m")));
  EXPECT_EQ(0.001, LengthUnitScale(*MeshUnitOfWord("mm")));
  EXPECT_EQ(0.0254, LengthUnitScale(*MeshUnitOfWord("in")));
  for (const char* word : kMeshUnitWords) {
    EXPECT_STREQ(word, MeshUnitWord(*MeshUnitOfWord(word)));
  }
}

TEST(MeshUnitsTest, OtherWordsNameNoUnit) {
  // Matching is exact, so a capital letter is enough to fail.
  EXPECT_FALSE(MeshUnitOfWord("M"));
  EXPECT_FALSE(MeshUnitOfWord("ft"));
  EXPECT_FALSE(MeshUnitOfWord(""));
}

}  // namespace
}  // namespace tarvenholm
