#include "hydrostatics/plane_integrals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "hydrostatics/submerged.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::MakeBox;
using testing::MakePrism;
using testing::MakeTorus;
using testing::MakeUvSphere;

PlaneIntegrals Below(const TriangleList& mesh, const WaterPlane& plane) {
  const TriangleListSource source(mesh);
  PlaneEvaluator evaluator({&source});
  return evaluator.Evaluate(plane);
}

// A level plane gives the figures of the level cut, the section's moments
// taken about the plane's origin.
TEST(PlaneIntegralsTest, LevelPlaneAgreesWithTheLevelCut) {
  const TriangleList meshes[] = {MakeBox({12, -3, -1}, {22, 1, 0.5}, 3, 2, 2),
                                 MakeUvSphere({1, 2, 0.3}, 1.5, 24, 12)};
  for (const TriangleList& mesh : meshes) {
    const double z = 0.1;
    const PlaneIntegrals s = Below(mesh, WaterPlane::Level(z, 4, -1));
    const SubmergedPart part = ComputeSubmerged(mesh, z);
    const WaterplaneSection section = ComputeWaterplane(mesh, z);
    ASSERT_GT(s.Volume, 0);
    EXPECT_NEAR(part.Volume, s.Volume, 1e-12 * part.Volume);
    EXPECT_NEAR(part.Centroid.X, 4 + s.Vx / s.Volume, 1e-10);
    EXPECT_NEAR(part.Centroid.Y, -1 + s.Vy / s.Volume, 1e-10);
    EXPECT_NEAR(part.Centroid.Z, z + s.Vw / s.Volume, 1e-10);
    EXPECT_NEAR(section.Area, s.Area, 1e-12 * section.Area);
    const double xf = s.Ax / s.Area, yf = s.Ay / s.Area;
    EXPECT_NEAR(section.CenterOfFlotation.X, 4 + xf, 1e-10);
    EXPECT_NEAR(section.CenterOfFlotation.Y, -1 + yf, 1e-10);
    EXPECT_NEAR(section.Ixx, s.Ayy - s.Area * yf * yf, 1e-9);
    EXPECT_NEAR(section.Iyy, s.Axx - s.Area * xf * xf, 1e-9);
    EXPECT_NEAR(section.Ixy, s.Axy - s.Area * xf * yf, 1e-9);
  }
}

// A box L × B floating at draft T: the wetted area is L B + 2 (L + B) T.
TEST(PlaneIntegralsTest, WettedAreaOfALevelBox) {
  const double L = 10, B = 4, T = 1.5;
  const PlaneIntegrals s =
      Below(MakeBox({0, 0, 0}, {L, B, 3}, 4, 3, 2), WaterPlane::Level(T));
  EXPECT_NEAR(L * B + 2 * (L + B) * T, s.WettedArea, 1e-12);
  EXPECT_NEAR(L * B * T, s.Volume, 1e-12);
  EXPECT_EQ(0, s.MinX);
  EXPECT_EQ(L, s.MaxX);
  EXPECT_EQ(0, s.MinY);
  EXPECT_EQ(B, s.MaxY);
  const PlaneIntegrals dry =
      Below(MakeBox({0, 0, 0}, {L, B, 3}), WaterPlane::Level(-1));
  EXPECT_EQ(0, dry.Volume);
  EXPECT_GT(dry.MinX, dry.MaxX);
}

// The cube [-1, 1]³ cut through its centre by a plane tilted by θ about
// the x axis (wall-sided: the plane crosses only the side faces): half the
// volume below, a section 2 × 2/cos θ, and in the plane's frame the
// centroid lies below the origin and off it across the plane.
TEST(PlaneIntegralsTest, TiltedPlaneThroughACube) {
  const double theta = 0.3, c = std::cos(theta), s = std::sin(theta);
  WaterPlane plane;
  plane.U = {1, 0, 0};
  plane.V = {0, c, s};
  plane.N = {0, -s, c};
  const PlaneIntegrals r =
      Below(MakeBox({-1, -1, -1}, {1, 1, 1}, 2, 2, 2), plane);
  EXPECT_NEAR(4, r.Volume, 1e-12);
  EXPECT_NEAR(4 / c, r.Area, 1e-12);
  EXPECT_NEAR(0, r.Ax, 1e-12);
  EXPECT_NEAR(0, r.Ay, 1e-12);
  // The section is 2 long in x and 2/cos θ wide in y.
  EXPECT_NEAR((4 / c) * 4.0 / 12, r.Axx, 1e-12);
  EXPECT_NEAR((4 / c) * (4 / (c * c)) / 12, r.Ayy, 1e-12);
  EXPECT_NEAR(0, r.Vx / r.Volume, 1e-12);
  // Below the plane lies z < y tan θ: the centroid of that part of the
  // cube is (0, tan θ / 3, tan² θ / 6 - 1/2) in the cube's frame.
  const double t = std::tan(theta);
  const Vector3 centroid =
      plane.FromPlane({r.Vx / r.Volume, r.Vy / r.Volume, r.Vw / r.Volume});
  EXPECT_NEAR(t / 3, centroid.Y, 1e-12);
  EXPECT_NEAR(t * t / 6 - 0.5, centroid.Z, 1e-12);
}

// A batch gives each plane what it gives alone, and moving the geometry
// with the plane changes nothing in the plane's frame.
TEST(PlaneIntegralsTest, BatchAndRigidMotion) {
  const TriangleList mesh = MakeUvSphere({0, 0, 0}, 2, 32, 16);
  std::vector<WaterPlane> planes;
  for (double z : {-1.5, 0.0, 0.7}) planes.push_back(WaterPlane::Level(z));
  const TriangleListSource source(mesh);
  PlaneEvaluator evaluator({&source});
  const std::vector<PlaneIntegrals> batch = evaluator.Evaluate(planes);
  EXPECT_EQ(1, evaluator.Passes());
  for (size_t i = 0; i < planes.size(); ++i) {
    const PlaneIntegrals alone = Below(mesh, planes[i]);
    EXPECT_EQ(alone.Volume, batch[i].Volume);
    EXPECT_EQ(alone.Axx, batch[i].Axx);
  }

  TriangleList moved;
  const Vector3 shift{3, -2, 5};
  for (const Triangle& t : mesh) {
    moved.push_back({{t.A.X + shift.X, t.A.Y + shift.Y, t.A.Z + shift.Z},
                     {t.B.X + shift.X, t.B.Y + shift.Y, t.B.Z + shift.Z},
                     {t.C.X + shift.X, t.C.Y + shift.Y, t.C.Z + shift.Z}});
  }
  WaterPlane plane = WaterPlane::Level(0.7);
  plane.Origin = {shift.X, shift.Y, shift.Z + 0.7};
  const PlaneIntegrals at_shift = Below(moved, plane);
  EXPECT_NEAR(batch[2].Volume, at_shift.Volume, 1e-12);
  EXPECT_NEAR(batch[2].Vw, at_shift.Vw, 1e-11);
  EXPECT_NEAR(batch[2].Ayy, at_shift.Ayy, 1e-11);
}

// Triangles in memory, read in slices of `slice` triangles, failing on
// the slices in `failing` with a message naming the slice.
class SmallSlices : public TriangleSource {
 public:
  SmallSlices(TriangleList triangles, size_t slice,
              std::vector<size_t> failing = {})
      : triangles_(std::move(triangles)),
        slice_(slice),
        failing_(std::move(failing)) {}

  size_t TriangleCount() const override { return triangles_.size(); }
  size_t SliceCount() const override {
    return (triangles_.size() + slice_ - 1) / slice_;
  }
  void VisitSlice(size_t slice, const Visitor& visit) const override {
    for (size_t f : failing_) {
      if (f == slice)
        throw std::runtime_error("slice " + std::to_string(slice));
    }
    const size_t begin = slice * slice_;
    const size_t count = std::min(slice_, triangles_.size() - begin);
    // In two runs, as a file read in buffers gives them.
    const size_t half = count / 2;
    visit(triangles_.data() + begin, half);
    visit(triangles_.data() + begin + half, count - half);
  }

 private:
  TriangleList triangles_;
  size_t slice_;
  std::vector<size_t> failing_;
};

// The fields of PlaneIntegrals, to compare them one by one.
std::vector<double> Fields(const PlaneIntegrals& s) {
  return {s.Volume, s.Vx,  s.Vy,   s.Vw,   s.Area, s.Ax,   s.Ay,        s.Axx,
          s.Ayy,    s.Axy, s.MinX, s.MaxX, s.MinY, s.MaxY, s.WettedArea};
}

// Each field of `got` within 1e-12 of `want`'s, relative to the field's
// size over the batch: the largest volume, section area or wetted area
// it is a moment of, times the body's size `length` to the moment's order
// (a moment about an axis of symmetry is zero up to rounding).
void ExpectClose(const std::vector<PlaneIntegrals>& want,
                 const std::vector<PlaneIntegrals>& got, double length = 5) {
  ASSERT_EQ(want.size(), got.size());
  double volume = 0, area = 0, wetted = 0;
  for (const PlaneIntegrals& w : want) {
    volume = std::max(volume, std::fabs(w.Volume));
    area = std::max(area, std::fabs(w.Area));
    wetted = std::max(wetted, w.WettedArea);
  }
  const double l = length;
  const double scales[] = {volume,
                           volume * l,
                           volume * l,
                           volume * l,
                           area,
                           area * l,
                           area * l,
                           area * l * l,
                           area * l * l,
                           area * l * l,
                           l,
                           l,
                           l,
                           l,
                           wetted};
  for (size_t p = 0; p < want.size(); ++p) {
    const std::vector<double> a = Fields(want[p]), b = Fields(got[p]);
    for (size_t f = 0; f < a.size(); ++f) {
      if (!std::isfinite(a[f])) {
        EXPECT_EQ(a[f], b[f]) << "plane " << p << " field " << f;
      } else {
        EXPECT_NEAR(a[f], b[f], 1e-12 * scales[f])
            << "plane " << p << " field " << f;
      }
    }
  }
}

void ExpectSameBits(const std::vector<PlaneIntegrals>& a,
                    const std::vector<PlaneIntegrals>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t p = 0; p < a.size(); ++p) {
    const std::vector<double> fa = Fields(a[p]), fb = Fields(b[p]);
    for (size_t f = 0; f < fa.size(); ++f)
      EXPECT_EQ(fa[f], fb[f]) << "plane " << p << " field " << f;
  }
}

std::vector<PlaneIntegrals> OneAtATime(const TriangleSource& source,
                                       const std::vector<WaterPlane>& planes) {
  std::vector<PlaneIntegrals> sums;
  for (const WaterPlane& plane : planes) {
    PlaneEvaluator alone({&source});
    sums.push_back(alone.Evaluate(plane));
  }
  return sums;
}

// A plane of unit normal `n` through `origin`, its frame turned by `turn`
// about the normal.
WaterPlane PlaneAlong(const Vector3& n, const Vector3& origin, double turn) {
  // Any unit vector across n, then turned.
  const Vector3 seed =
      std::fabs(n.X) < 0.9 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
  const double k = seed.X * n.X + seed.Y * n.Y + seed.Z * n.Z;
  Vector3 u{seed.X - k * n.X, seed.Y - k * n.Y, seed.Z - k * n.Z};
  const double lu = std::sqrt(u.X * u.X + u.Y * u.Y + u.Z * u.Z);
  u = {u.X / lu, u.Y / lu, u.Z / lu};
  const Vector3 v{n.Y * u.Z - n.Z * u.Y, n.Z * u.X - n.X * u.Z,
                  n.X * u.Y - n.Y * u.X};
  const double c = std::cos(turn), s = std::sin(turn);
  WaterPlane plane;
  plane.Origin = origin;
  plane.N = n;
  plane.U = {c * u.X + s * v.X, c * u.Y + s * v.Y, c * u.Z + s * v.Z};
  plane.V = {c * v.X - s * u.X, c * v.Y - s * u.Y, c * v.Z - s * u.Z};
  return plane;
}

Vector3 Unit(double x, double y, double z) {
  const double l = std::sqrt(x * x + y * y + z * z);
  return {x / l, y / l, z / l};
}

// Many planes of one normal, as a table of drafts or the angles of a
// stability curve give: taken together in one pass, each gives what it
// gives alone. Drafts run from below the body to above it, origins move
// along the planes, frames turn about the normal, and normals of several
// directions share the batch.
TEST(PlaneIntegralsTest, ManyParallelPlanesInOnePass) {
  const TriangleList hull = MakeTorus({2, -1, 0.5}, 3, 1, 48, 24);
  const SmallSlices source(hull, 1000);
  struct Case {
    const char* name;
    std::vector<Vector3> normals;
    int drafts;
  };
  const Case cases[] = {
      {"level table", {Unit(0, 0, 1)}, 100},
      {"heeled table", {Unit(0, -0.3, 1)}, 40},
      {"several normals",
       {Unit(0, 0, 1), Unit(0.2, 0.5, 1), Unit(-1, 0, 0.1)},
       12},
      {"a few, clipped alone", {Unit(0, 0, 1), Unit(0, 1, 1)}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WaterPlane> planes;
    for (int i = 0; i < c.drafts; ++i) {
      for (size_t k = 0; k < c.normals.size(); ++k) {
        const Vector3& n = c.normals[k];
        // Offsets from under the torus to over it, two of them repeated.
        const double h = -2.2 + 4.4 * (i % (c.drafts - 1)) / (c.drafts - 2);
        const Vector3 origin{2 + n.X * h + 0.1 * i, -1 + n.Y * h - 0.05 * i,
                             0.5 + n.Z * h};
        planes.push_back(PlaneAlong(n, origin, 0.3 * i + k));
      }
    }
    PlaneEvaluator evaluator({&source});
    const std::vector<PlaneIntegrals> batch = evaluator.Evaluate(planes);
    EXPECT_EQ(1, evaluator.Passes());
    ExpectClose(OneAtATime(source, planes), batch);
  }
}

// Planes of many normals, as the trial planes of a stability curve come,
// and planes of a few normals sharing a pass: blocks of triangles wholly
// above a plane are skipped and those wholly below it folded, and the
// figures stay those of clipping every triangle. Planes pass through rings
// of the torus's vertices (z = 0 and z = 1), where a triangle must be
// judged wet or dry as clipping judges it or the section falls apart. A
// box lies wholly below tilted planes (its sums about its own centre
// cancel in part), on planes through its faces and across others.
TEST(PlaneIntegralsTest, PlanesAgreeWithEveryTriangleClipped) {
  struct Case {
    const char* name;
    TriangleList mesh;
    double length;
    // The lowest plane, the reference of those that share its normal.
    double lowest;
  };
  const Case cases[] = {
      {"torus", MakeTorus({2, -1, 0.5}, 3, 1, 96, 48), 8, -30},
      {"box", MakeBox({-5, -2, 0}, {5, 2, 1}), 10, -1.2},
      {"fine box", MakeBox({-5, -2, 0}, {5, 2, 1}, 30, 12, 4), 10, -1.2},
  };
  const Vector3 normals[] = {Unit(0, 0, 1), Unit(0, -0.3, 1), Unit(0.2, 0.5, 1),
                             Unit(-1, 0, 0.1), Unit(0, 1, -0.2)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double heights[] = {c.lowest, -0.7, 0, 0.35, 1, 1.9, 2.6};
    for (bool alone : {false, true}) {
      SCOPED_TRACE(alone ? "each normal alone" : "normals shared");
      std::vector<WaterPlane> planes;
      for (size_t i = 0; i < std::size(heights); ++i) {
        const double h = heights[i];
        for (size_t k = 0; k < std::size(normals); ++k) {
          Vector3 n = normals[k];
          if (alone && k > 0) n = Unit(n.X + 0.01 * i, n.Y, n.Z);
          const Vector3 origin = k == 0
                                     ? Vector3{0.5, 0, h}
                                     : Vector3{n.X * h + 0.5, n.Y * h, n.Z * h};
          planes.push_back(PlaneAlong(n, origin, 0.7 * k));
        }
      }
      const TriangleListSource source(c.mesh);
      PlaneEvaluator evaluator({&source}, 2);
      const std::vector<PlaneIntegrals> got = evaluator.Evaluate(planes);
      std::vector<PlaneIntegrals> want(planes.size());
      for (size_t p = 0; p < planes.size(); ++p) {
        for (const Triangle& t : c.mesh)
          AddTriangleBelow(planes[p], t, want[p]);
      }
      ExpectClose(want, got, c.length);
    }
  }
}

// Narrowing as a root finder's bracket closes on a waterline: the figures
// stay those of a full pass, and later passes read only the triangles that
// may straddle the bracket, from memory.
TEST(PlaneIntegralsTest, NarrowedPassesReadOnlyTheStraddlingTriangles) {
  const TriangleList hull = MakeUvSphere({0.3, 0.2, -0.4}, 2, 64, 32);
  const SmallSlices source(hull, 700);
  struct Case {
    const char* name;
    Vector3 normal;
    double turn;
  };
  const Case cases[] = {
      {"level", {0, 0, 1}, 0},
      {"tilted", Unit(0.1, -0.4, 1), 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaneEvaluator narrowed({&source});
    double lo = -2.6, hi = 1.8;
    size_t read_before = 0;
    for (int step = 0; step < 8; ++step) {
      narrowed.Narrow(c.normal, lo, hi);
      std::vector<WaterPlane> planes;
      for (double h : {lo, (2 * lo + hi) / 3, (lo + 2 * hi) / 3, hi}) {
        const Vector3 o{c.normal.X * h, c.normal.Y * h, c.normal.Z * h};
        planes.push_back(PlaneAlong(c.normal, {o.X + 0.3, o.Y, o.Z}, c.turn));
      }
      const std::vector<PlaneIntegrals> got = narrowed.Evaluate(planes);
      ExpectClose(OneAtATime(source, planes), got);
      const size_t read = narrowed.TrianglesLastPass();
      if (step == 0) {
        EXPECT_EQ(hull.size(), read);
      } else {
        EXPECT_LE(read, read_before);
        EXPECT_TRUE(narrowed.HoldsStraddling());
      }
      read_before = read;
      // A single plane between, as a solver's next step.
      const WaterPlane mid =
          PlaneAlong(c.normal,
                     {c.normal.X * (lo + hi) / 2, c.normal.Y * (lo + hi) / 2,
                      c.normal.Z * (lo + hi) / 2},
                     c.turn);
      ExpectClose(OneAtATime(source, {mid}), {narrowed.Evaluate(mid)});
      const double third = (hi - lo) / 3;
      lo += third * 0.9;
      hi -= third;
    }
    EXPECT_LT(narrowed.TrianglesLastPass(), hull.size() / 8);
  }
}

// A plane outside the promise, or a promise that widens or turns, is still
// evaluated over every triangle.
TEST(PlaneIntegralsTest, PlanesOutsideThePromiseStayExact) {
  const TriangleList hull = MakeBox({-2, -1, -1}, {2, 1, 1}, 8, 4, 4);
  const SmallSlices source(hull, 50);
  PlaneEvaluator evaluator({&source});
  evaluator.Narrow({0, 0, 1}, -0.1, 0.1);
  evaluator.Evaluate(WaterPlane::Level(0));
  struct Case {
    const char* name;
    Vector3 narrow_normal;
    double lo, hi;
    WaterPlane plane;
  };
  const Case cases[] = {
      {"below the band", {0, 0, 1}, -0.1, 0.1, WaterPlane::Level(-0.5)},
      {"above the band", {0, 0, 1}, -0.1, 0.1, WaterPlane::Level(0.7)},
      {"another normal",
       {0, 0, 1},
       -0.1,
       0.1,
       PlaneAlong(Unit(1, 0, 1), {0, 0, 0}, 0)},
      {"a wider band", {0, 0, 1}, -0.6, 0.6, WaterPlane::Level(-0.55)},
      {"a turned band", Unit(0, 1, 1), -0.3, 0.3,
       PlaneAlong(Unit(0, 1, 1), {0, 0.1, 0.1}, 0.2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    evaluator.Narrow(c.narrow_normal, c.lo, c.hi);
    ExpectClose(OneAtATime(source, {c.plane}), {evaluator.Evaluate(c.plane)});
    // And the promise still holds for a plane inside it.
    const WaterPlane inside =
        PlaneAlong(c.narrow_normal,
                   {0, c.narrow_normal.Y * (c.lo + c.hi) / 2,
                    c.narrow_normal.Z * (c.lo + c.hi) / 2},
                   0);
    ExpectClose(OneAtATime(source, {inside}), {evaluator.Evaluate(inside)});
  }
}

// More straddling triangles than are copied into memory: each pass reads
// the source again and skips what the band accounts for.
TEST(PlaneIntegralsTest, TooManyStraddlingTrianglesAreReadAgain) {
  // A prism of many sides: each of its side triangles straddles the band.
  const TriangleList tall = MakePrism(0, 0, 1, 140000, -1, 1);
  ASSERT_GT(tall.size() / 2, PlaneEvaluator::kHeldLimit);
  const TriangleListSource source(tall);
  PlaneEvaluator evaluator({&source}, 3);
  evaluator.Narrow({0, 0, 1}, -0.9, 0.9);
  const std::vector<WaterPlane> planes = {WaterPlane::Level(-0.2),
                                          WaterPlane::Level(0.4)};
  ExpectClose(OneAtATime(source, planes), evaluator.Evaluate(planes));
  EXPECT_FALSE(evaluator.HoldsStraddling());
  evaluator.Narrow({0, 0, 1}, -0.5, 0.5);
  ExpectClose(OneAtATime(source, planes), evaluator.Evaluate(planes));
}

// The same bits for any number of threads, over sources of many slices:
// a batch, a narrowed pass, several sources.
TEST(PlaneIntegralsTest, ThreadCountsGiveTheSameBits) {
  const SmallSlices torus(MakeTorus({0, 0, 0}, 3, 1, 64, 32), 97);
  const SmallSlices sphere(MakeUvSphere({5, 0, 0.5}, 1, 40, 20), 211);
  std::vector<WaterPlane> planes;
  for (int i = 0; i < 30; ++i)
    planes.push_back(WaterPlane::Level(-1 + i / 14.5));
  planes.push_back(PlaneAlong(Unit(0, 0.3, 1), {0, 0, 0.2}, 0));
  auto run = [&](int threads) {
    PlaneEvaluator evaluator({&torus, &sphere}, threads);
    std::vector<PlaneIntegrals> all = evaluator.Evaluate(planes);
    evaluator.Narrow({0, 0, 1}, -0.3, 0.6);
    for (const PlaneIntegrals& s :
         evaluator.Evaluate({WaterPlane::Level(-0.3), WaterPlane::Level(0.1)}))
      all.push_back(s);
    evaluator.Narrow({0, 0, 1}, 0, 0.2);
    all.push_back(evaluator.Evaluate(WaterPlane::Level(0.15)));
    return all;
  };
  const std::vector<PlaneIntegrals> one = run(1);
  for (int threads : {3, 8}) {
    SCOPED_TRACE(threads);
    ExpectSameBits(one, run(threads));
  }
}

// A source that fails raises its first failure in slice order, whatever
// the thread count.
TEST(PlaneIntegralsTest, TheFirstFailingSliceIsRaised) {
  const SmallSlices source(MakeUvSphere({0, 0, 0}, 1, 40, 20), 30, {9, 4, 17});
  for (int threads : {1, 3, 8}) {
    PlaneEvaluator evaluator({&source}, threads);
    try {
      evaluator.Evaluate(WaterPlane::Level(0));
      ADD_FAILURE() << "no error with " << threads << " threads";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ("slice 4", e.what());
    }
  }
}

}  // namespace
}  // namespace tarvenholm
