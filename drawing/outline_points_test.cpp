#include "drawing/outline_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/svg_drawing.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

std::vector<Vector3> Vertices(const TriangleList& mesh) {
  std::vector<Vector3> all;
  for (const Triangle& t : mesh) {
    all.push_back(t.A);
    all.push_back(t.B);
    all.push_back(t.C);
  }
  return all;
}

DrawingInput DrawingOf(const std::vector<std::vector<Vector3>>& bodies) {
  DrawingInput input;
  for (size_t b = 0; b < bodies.size(); ++b)
    input.bodies.push_back({"body " + std::to_string(b), bodies[b], {}});
  return input;
}

std::string Svg(const std::vector<std::vector<Vector3>>& bodies) {
  return DrawSvg(DrawingOf(bodies), DrawingUnits());
}

TriangleList Moved(TriangleList mesh, const Vector3& by, double scale = 1) {
  for (Triangle& t : mesh) {
    for (Vector3* p : {&t.A, &t.B, &t.C})
      *p = {p->X * scale + by.X, p->Y * scale + by.Y, p->Z * scale + by.Z};
  }
  return mesh;
}

// Points near the surface of a sphere and some on it, shuffled: many lie
// a hair inside the outline of a view.
TriangleList Cloud(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> depth(0.999999, 1.0);
  TriangleList cloud;
  auto point = [&] {
    const double x = normal(random), y = normal(random), z = normal(random);
    const double r = depth(random) / std::sqrt(x * x + y * y + z * z);
    return Vector3{x * r, y * r, z * r};
  };
  for (size_t i = 0; i < n; ++i) cloud.push_back({point(), point(), point()});
  return cloud;
}

// The drawing from the kept points is the drawing from all of them, byte
// for byte, for bodies of every shape: smooth, boxy with corners shared by
// many points and points all along their edges, flat, far from the origin,
// tiny, a scattered cloud; and far fewer points are kept.
TEST(OutlinePointsTest, KeptPointsDrawTheSameOutlines) {
  struct Case {
    const char* name;
    TriangleList mesh;
    bool fewer;  // whether most points must go
  };
  const Case cases[] = {
      {"fine sphere", testing::MakeUvSphere({0.2, -1, 3}, 2, 200, 100), true},
      {"torus", testing::MakeTorus({0, 0, 0}, 3, 1, 300, 60), true},
      {"box with gridded faces",
       testing::MakeBox({-1, -2, 0}, {4, 2, 1}, 40, 30, 20), true},
      {"flat square",
       Moved(testing::MakeBox({0, 0, 0}, {1, 1, 0}, 30, 30, 1), {0, 0, 0}),
       true},
      {"far away",
       Moved(testing::MakeUvSphere({0, 0, 0}, 1, 90, 45), {1e6, -2e6, 3e5}),
       true},
      {"tiny",
       Moved(testing::MakeTorus({0, 0, 0}, 3, 1, 120, 40), {1, 1, 1}, 1e-7),
       true},
      {"cloud", Cloud(30000, 7), false},
      {"one triangle", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Vector3> all = Vertices(c.mesh);
    OutlinePoints outline;
    for (const Vector3& p : all) outline.Add(p);
    const std::vector<Vector3> kept = outline.Points();
    EXPECT_EQ(Svg({all}), Svg({kept}));
    if (c.fewer) {
      EXPECT_LT(kept.size() * 10, all.size());
    }
    // And from a source on several threads; the corners of the box alone
    // reach the same extents.
    const TriangleListSource source(c.mesh);
    EXPECT_EQ(Svg({all}), Svg({OutlinePointsOf(source, 4)}));
    EXPECT_EQ(DrawingScale(DrawingOf({all})),
              DrawingScale(DrawingOf({ExtremesOf(source, 4)})));
  }
  // Several bodies share the views' extents.
  const TriangleList a = testing::MakeUvSphere({0, 0, 0}, 1, 60, 30);
  const TriangleList b = testing::MakeBox({3, -1, -0.5}, {5, 1, 4}, 9, 9, 9);
  const TriangleListSource sa(a), sb(b);
  EXPECT_EQ(Svg({Vertices(a), Vertices(b)}),
            Svg({OutlinePointsOf(sa, 1), OutlinePointsOf(sb, 3)}));
}

// The box's corners leave out a vertex with a coordinate that is not
// finite, whichever coordinate it is, as the drawing does; with none
// finite there is no box.
TEST(OutlinePointsTest, ExtremesLeaveOutPointsThatAreNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TriangleListSource some(
      TriangleList{{{0, 1, 2}, {-1, 5, 3}, {9, nan, -9}},
                   {{2, -inf, 0}, {4, 0, inf}, {1, 2, -3}}});
  const std::vector<Vector3> box = ExtremesOf(some, 2);
  ASSERT_EQ(2u, box.size());
  EXPECT_EQ(-1, box[0].X);
  EXPECT_EQ(1, box[0].Y);
  EXPECT_EQ(-3, box[0].Z);
  EXPECT_EQ(1, box[1].X);
  EXPECT_EQ(5, box[1].Y);
  EXPECT_EQ(3, box[1].Z);
  const TriangleListSource none(
      TriangleList{{{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}}});
  EXPECT_TRUE(ExtremesOf(none).empty());
}

// Slices from threads: the first failure in slice order is raised.
class Failing : public TriangleSource {
 public:
  size_t TriangleCount() const override { return 40; }
  size_t SliceCount() const override { return 8; }
  void VisitSlice(size_t slice, const Visitor& visit) const override {
    if (slice == 3 || slice == 6)
      throw std::runtime_error("slice " + std::to_string(slice));
    const Triangle t[5] = {};
    visit(t, 5);
  }
};

TEST(OutlinePointsTest, ASourcesFirstFailureIsRaised) {
  const Failing source;
  for (int threads : {1, 3, 8}) {
    for (const bool extremes : {false, true}) {
      try {
        if (extremes) {
          ExtremesOf(source, threads);
        } else {
          OutlinePointsOf(source, threads);
        }
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ("slice 3", e.what());
      }
    }
  }
}

}  // namespace
}  // namespace tarvenholm
