#include "hydrostatics/metacentres.h"

#include <gtest/gtest.h>

#include "mesh/testing/mesh_generators.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {
namespace {

// A box 10 m long and 4 m wide off the origin, cut 1 m above its bottom:
// BM_T = B² / 12 T and BM_L = L² / 12 T about the waterplane's own centre,
// wherever the plane's origin lies.
TEST(MetacentresTest, BoxTakesItsRadiiAboutTheCentreOfFlotation) {
  const TriangleListSource box(testing::MakeBox({2, 1, 0}, {12, 5, 3}));
  PlaneEvaluator evaluator({&box});
  for (const WaterPlane& plane :
       {WaterPlane::Level(1), WaterPlane::Level(1, 7, 3)}) {
    SCOPED_TRACE(plane.Origin.X);
    const Metacentres m = MetacentresOf(evaluator.Evaluate(plane), -0.9);
    EXPECT_NEAR(40, m.area, 1e-12);
    ASSERT_TRUE(m.bm_t && m.bm_l && m.gm_t && m.gm_l);
    EXPECT_NEAR(16.0 / 12, *m.bm_t, 1e-12);
    EXPECT_NEAR(100.0 / 12, *m.bm_l, 1e-12);
    EXPECT_EQ(*m.bm_t - 0.9, *m.gm_t);
    EXPECT_EQ(*m.bm_l - 0.9, *m.gm_l);
  }
}

TEST(MetacentresTest, AbsentWithoutWaterplaneOrVolume) {
  PlaneIntegrals below_a_deck;  // wholly submerged: volume, no section
  below_a_deck.Volume = 2;
  PlaneIntegrals section_only;  // a section with nothing below it
  section_only.Area = 3;
  section_only.Ayy = 1;
  for (const PlaneIntegrals& s : {below_a_deck, section_only}) {
    const Metacentres m = MetacentresOf(s, 1);
    EXPECT_EQ(s.Area, m.area);
    EXPECT_FALSE(m.bm_t || m.bm_l || m.gm_t || m.gm_l);
  }
}

}  // namespace
}  // namespace tarvenholm
