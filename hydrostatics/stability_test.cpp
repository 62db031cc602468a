#include "hydrostatics/stability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "hydrostatics/sample_hull.h"
#include "hydrostatics/testing/floating_fixtures.h"
#include "hydrostatics/testing/level_solver.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::MakeBox;
using testing::MakePrism;
using testing::MakeUvSphere;
using testing::Moved;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180;

// The curve a sin(kφ) sampled every `step` degrees from `from` to `to`.
std::vector<CurvePoint> SineCurve(double a, double k, double from, double to,
                                  double step) {
  std::vector<CurvePoint> points;
  for (double deg = from; deg <= to + 1e-9; deg += step)
    points.push_back({deg, a * std::sin(k * deg * kRad)});
  return points;
}

// ∫ a sin(kφ) dφ from x0 to x1 degrees, in m·rad.
double SineArea(double a, double k, double x0, double x1) {
  return a / k * (std::cos(k * x0 * kRad) - std::cos(k * x1 * kRad));
}

TEST(StabilityCurveTest, FiguresOfAClosedFormCurve) {
  struct Case {
    const char* name;
    double a;
    double k;  // GZ = a sin(kφ): peak at 90/k degrees, zero at 180/k
    std::optional<double> downflooding;
    double limit;  // the areas' upper limit
    bool passes[6];
  };
  const Case kCases[] = {
      {"a stiff hull",
       0.3,
       2,
       std::nullopt,
       40,
       {true, true, true, true, true, true}},
      {"downflooding at 35 degrees",
       0.3,
       2,
       35.0,
       35,
       {true, true, false, true, true, true}},
      {"downflooding past 40 changes nothing",
       0.3,
       2,
       50.0,
       40,
       {true, true, true, true, true, true}},
      {"a tender hull",
       0.07,
       2,
       std::nullopt,
       40,
       {false, false, false, false, true, false}},
      // Peak at 20 degrees, vanishing at 40.
      {"an early peak",
       0.5,
       4.5,
       std::nullopt,
       40,
       {true, true, true, true, false, true}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<CurvePoint> curve =
        SineCurve(c.a, c.k, 0, 180 / c.k + 20, 5);
    const CurveFigures f = AnalyseCurve(curve, 1, c.downflooding);
    EXPECT_NEAR(c.a, f.MaxGZ, 1e-4 * c.a);
    EXPECT_NEAR(90 / c.k, f.MaxGZHeelDeg, 0.05);
    ASSERT_TRUE(f.VanishingHeelDeg.has_value());
    EXPECT_NEAR(180 / c.k, *f.VanishingHeelDeg, 1e-2);
    EXPECT_FALSE(f.EquilibriumHeelDeg.has_value());
    EXPECT_EQ(c.limit, f.AreaLimitDeg);
    EXPECT_NEAR(SineArea(c.a, c.k, 0, 30), f.Area0To30, 1e-4 * c.a);
    EXPECT_NEAR(SineArea(c.a, c.k, 0, c.limit), f.Area0ToLimit, 1e-4 * c.a);
    EXPECT_NEAR(SineArea(c.a, c.k, 30, c.limit), f.Area30ToLimit, 1e-4 * c.a);
    EXPECT_NEAR(c.a * c.k, f.InitialGM, 5e-3 * c.a * c.k);
    ASSERT_EQ(6u, f.Criteria.size());
    const double required[6] = {0.055, 0.090, 0.030, 0.20, 25, 0.15};
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(f.Criteria[i].Name);
      EXPECT_EQ(required[i], f.Criteria[i].Required);
      EXPECT_EQ(c.passes[i], f.Criteria[i].Passed);
      EXPECT_EQ(f.Criteria[i].Attained >= required[i], f.Criteria[i].Passed);
    }
    EXPECT_NEAR(f.Area0To30, f.Criteria[0].Attained, 1e-15);
    EXPECT_NEAR(f.MaxGZHeelDeg, f.Criteria[4].Attained, 1e-15);
  }
}

// A symmetric body upright has a lever of rounding noise, of either sign: it
// is no heel of equilibrium. A real lever to port at upright is one.
TEST(StabilityCurveTest, RoundingAtUprightIsNoEquilibriumHeel) {
  std::vector<CurvePoint> curve = SineCurve(0.5, 1, 0, 180, 5);
  curve.front().GZ = -3e-16;
  EXPECT_FALSE(AnalyseCurve(curve, 1, std::nullopt).EquilibriumHeelDeg);
  for (CurvePoint& p : curve) p.GZ -= 0.01;
  const CurveFigures shifted = AnalyseCurve(curve, 1, std::nullopt);
  ASSERT_TRUE(shifted.EquilibriumHeelDeg.has_value());
  EXPECT_NEAR(std::asin(0.02) / kRad, *shifted.EquilibriumHeelDeg, 1e-2);
}

TEST(StabilityCurveTest, CriteriaNamesFollowTheLimit) {
  const std::vector<CurvePoint> curve = SineCurve(0.3, 2, 0, 180, 5);
  const CurveFigures at_40 = AnalyseCurve(curve, 1, std::nullopt);
  const CurveFigures at_35 = AnalyseCurve(curve, 1, 35.0);
  const char* const kAt40[] = {
      "Area 0 to 30 degrees",  "Area 0 to 40 degrees",
      "Area 30 to 40 degrees", "GZ at 30 degrees or more",
      "Angle of maximum GZ",   "Initial GM"};
  const char* const kAt35[] = {"Area 0 to 30 degrees",
                               "Area 0 to the downflooding angle",
                               "Area 30 degrees to the downflooding angle",
                               "GZ at 30 degrees or more",
                               "Angle of maximum GZ",
                               "Initial GM"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(kAt40[i], at_40.Criteria[i].Name);
    EXPECT_EQ(kAt35[i], at_35.Criteria[i].Name);
  }
  // Downflooding below 30 degrees leaves nothing between 30 and the limit.
  const CurveFigures at_20 = AnalyseCurve(curve, 1, 20.0);
  EXPECT_EQ(0, at_20.Area30ToLimit);
  EXPECT_NEAR(SineArea(0.3, 2, 0, 20), at_20.Area0ToLimit, 1e-5);
}

TEST(StabilityCurveTest, PortSideIsTheMirror) {
  // A curve shifted to starboard: GZ = 0.3 sin 2φ − 0.05 cos φ over both
  // sides. The starboard side starts below zero and crosses where the
  // vessel rests; the port side, mirrored, starts above it.
  std::vector<CurvePoint> curve;
  for (double deg = -180; deg <= 180; deg += 5) {
    const double phi = deg * kRad;
    curve.push_back({deg, 0.3 * std::sin(2 * phi) - 0.05 * std::cos(phi)});
  }
  const CurveFigures starboard = AnalyseCurve(curve, 1, std::nullopt);
  const CurveFigures port = AnalyseCurve(curve, -1, std::nullopt);
  // 0.6 sin φ cos φ = 0.05 cos φ: sin φ = 1/12.
  const double rest = std::asin(1.0 / 12) / kRad;
  ASSERT_TRUE(starboard.EquilibriumHeelDeg.has_value());
  EXPECT_NEAR(rest, *starboard.EquilibriumHeelDeg, 2e-3);
  EXPECT_FALSE(port.EquilibriumHeelDeg.has_value());
  auto area = [](double side, double x1) {
    // ∫ side·GZ(side·φ) dφ from 0 to x1.
    const double b = x1 * kRad;
    return 0.3 * (1 - std::cos(2 * b)) / 2 - side * 0.05 * std::sin(b);
  };
  EXPECT_NEAR(area(1, 30), starboard.Area0To30, 1e-4);
  EXPECT_NEAR(area(-1, 30), port.Area0To30, 1e-4);
  EXPECT_NEAR(0.6, starboard.InitialGM, 1e-4);
  EXPECT_NEAR(0.6, port.InitialGM, 1e-4);
  EXPECT_GT(port.MaxGZ, starboard.MaxGZ);
}

TEST(StabilityCurveTest, SlopeAtUprightIsExactForQuarticCurves) {
  // The polynomial through the five points nearest upright.
  std::vector<CurvePoint> points;
  for (double deg : {-2.0, -1.0, 0.0, 1.0, 2.0, 30.0, 60.0}) {
    const double x = deg * kRad;
    points.push_back(
        {deg, 0.04 + 1.3 * x - 0.5 * x * x + 2 * x * x * x - x * x * x * x});
  }
  EXPECT_NEAR(1.3, InitialSlope(points), 1e-9);
}

TEST(StabilityCurveTest, AreaAndValueOnTheCubicBetweenPoints) {
  // Any cubic is reproduced between interior points by the slopes of
  // neighbouring parabolas only when it is a parabola: check a parabola
  // exactly, on uneven spacing.
  std::vector<CurvePoint> points;
  for (double deg : {0.0, 3.0, 10.0, 12.5, 20.0, 31.0}) {
    const double x = deg * kRad;
    points.push_back({deg, 0.2 + x - 0.7 * x * x});
  }
  auto exact = [](double deg) {
    const double x = deg * kRad;
    return 0.2 * x + x * x / 2 - 0.7 * x * x * x / 3;
  };
  EXPECT_NEAR(exact(27) - exact(4), CurveArea(points, 4, 27), 1e-13);
  const double x = 17 * kRad;
  EXPECT_NEAR(0.2 + x - 0.7 * x * x, CurveValue(points, 17), 1e-13);
}

TEST(StabilityCurveTest, RefinementAimsAtCrossingsAndPeaks) {
  const std::vector<CurvePoint> curve = SineCurve(0.3, 2, 0, 120, 10);
  const std::vector<double> angles = RefinementAngles(curve);
  // The peak at 45 and the crossing at 90 (a sample already: left out).
  ASSERT_EQ(1u, angles.size());
  EXPECT_NEAR(45, angles[0], 0.05);
  const std::vector<CurvePoint> shifted = SineCurve(0.3, 2, 3, 123, 10);
  const std::vector<double> both = RefinementAngles(shifted);
  ASSERT_EQ(2u, both.size());
  EXPECT_NEAR(45, both[0], 0.1);
  EXPECT_NEAR(90, both[1], 0.1);
}

TEST(StabilityCurveTest, TooFewPointsIsAnError) {
  try {
    AnalyseCurve({{0, 0}, {5, 0.1}}, 1, std::nullopt);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kBadInput, e.kind());
    EXPECT_STREQ("The starboard side of the curve needs three angles at least.",
                 e.what());
  }
}

// Bodies for the solver.
struct Assembly {
  FloatingModel input;

  void AddMesh(const char* name, double mass, TriangleList mesh) {
    FloatingBody body;
    body.Name = name;
    body.Mass = mass;
    body.Geometry = std::make_shared<TriangleListSource>(std::move(mesh));
    input.Bodies.push_back(body);
  }
  void AddPoint(const char* name, double mass, double volume,
                const Vector3& centroid) {
    FloatingBody body;
    body.Name = name;
    body.Mass = mass;
    body.Volume = volume;
    body.Centroid = centroid;
    input.Bodies.push_back(body);
  }
};

const HeeledPosition& At(const StabilityResult& r, double heel) {
  for (const HeeledPosition& p : r.Points)
    if (p.HeelDeg == heel) return p;
  ADD_FAILURE() << "no point at " << heel;
  return r.Points.front();
}

// A box barge: L along x, B across, depth D, floating at draft T with G at
// height zg above its bottom, on the centre plane and amidships.
struct Barge {
  double L = 10, B = 4, D = 2, T = 1, zg = 0.9, rho = 1025;
  double Mass() const { return rho * L * B * T; }
  Assembly Make(double gy = 0) const {
    Assembly a;
    a.AddMesh("Barge", Mass(), MakeBox({0, -B / 2, 0}, {L, B / 2, D}, 2, 2, 2));
    a.input.MassCenter = {L / 2, gy, zg};
    a.input.WaterDensity = rho;
    return a;
  }
};

TEST(StabilitySolveTest, BoxBargeInsideTheWallSidedRange) {
  const Barge barge;
  Assembly a = barge.Make();
  StabilityOptions options;
  options.HeelsDeg = {0, 5, 10, 15, 20, 25};
  const StabilityResult r = SolveStability(a.input, options);
  const double bm = barge.B * barge.B / (12 * barge.T);
  const double gm = barge.T / 2 + bm - barge.zg;
  EXPECT_TRUE(r.Symmetric);
  EXPECT_NEAR(barge.zg, r.KG, 1e-12);
  for (double heel : options.HeelsDeg) {
    SCOPED_TRACE(heel);
    const HeeledPosition& p = At(r, heel);
    const double phi = heel * kRad;
    const double t = std::tan(phi);
    EXPECT_NEAR(std::sin(phi) * (gm + bm * t * t / 2), p.GZ, 1e-9);
    // G on the centre plane: KN = GZ + KG sin φ.
    EXPECT_NEAR(p.GZ + barge.zg * std::sin(phi), p.KN, 1e-9);
    EXPECT_NEAR(0, p.TrimDeg, 1e-9);
    EXPECT_NEAR(barge.L * barge.B * barge.T, p.Volume, 1e-9);
    // K, amidships on the bottom, where the waterline crosses the centre
    // plane at height T.
    EXPECT_NEAR(barge.T * std::cos(phi), p.Draft, 1e-9);
    EXPECT_EQ(HeeledPosition::Kind::kAsked, p.Origin);
  }
  EXPECT_NEAR(0, At(r, 0).KN, 1e-12);
  ASSERT_TRUE(r.Starboard.has_value());
  EXPECT_FALSE(r.Port.has_value());
  EXPECT_NEAR(gm, r.Starboard->InitialGM, 1e-7);
}

// The heeled section of a box barge, computed exactly: the rectangle
// [-B/2, B/2] × [0, D] (across, up) cut by the waterline whose upward
// normal is (−sin φ, cos φ), at the height that leaves area B·T below.
struct Section {
  double area = 0, cy = 0, cz = 0;
};

Section Below(double half_b, double depth, double phi, double c) {
  const double ny = -std::sin(phi), nz = std::cos(phi);
  const double corners[4][2] = {
      {-half_b, 0}, {half_b, 0}, {half_b, depth}, {-half_b, depth}};
  std::vector<std::array<double, 2>> poly;
  for (int i = 0; i < 4; ++i) {
    const double* p = corners[i];
    const double* q = corners[(i + 1) % 4];
    const double wp = ny * p[0] + nz * p[1] - c;
    const double wq = ny * q[0] + nz * q[1] - c;
    if (wp <= 0) poly.push_back({p[0], p[1]});
    if ((wp < 0) != (wq < 0) && wp != wq) {
      const double t = wp / (wp - wq);
      poly.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])});
    }
  }
  Section s;
  for (size_t i = 0; i < poly.size(); ++i) {
    const auto& p = poly[i];
    const auto& q = poly[(i + 1) % poly.size()];
    const double cross = p[0] * q[1] - q[0] * p[1];
    s.area += cross / 2;
    s.cy += (p[0] + q[0]) * cross / 6;
    s.cz += (p[1] + q[1]) * cross / 6;
  }
  s.cy /= s.area;
  s.cz /= s.area;
  return s;
}

TEST(StabilitySolveTest, BoxBargePastDeckEdgeImmersion) {
  const Barge barge;
  Assembly a = barge.Make();
  StabilityOptions options;
  options.HeelsDeg = {30, 40, 50, 60, 75, 90, 120, 150, 175};
  options.RefinementRounds = 0;
  const StabilityResult r = SolveStability(a.input, options);
  for (double heel : options.HeelsDeg) {
    SCOPED_TRACE(heel);
    const double phi = heel * kRad;
    double lo = -10, hi = 10;
    for (int k = 0; k < 200; ++k) {
      const double mid = (lo + hi) / 2;
      if (Below(barge.B / 2, barge.D, phi, mid).area < barge.B * barge.T) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    const Section s = Below(barge.B / 2, barge.D, phi, (lo + hi) / 2);
    // h = (cos φ, sin φ) across and up.
    const double gz = s.cy * std::cos(phi) + (s.cz - barge.zg) * std::sin(phi);
    EXPECT_NEAR(gz, At(r, heel).GZ, 1e-9);
    EXPECT_NEAR(0, At(r, heel).TrimDeg, 1e-9);
  }
}

TEST(StabilitySolveTest, OffCentreMassHeelsTheBargeToItsSide) {
  // G off the centre plane by 0.1 m. Starboard is forward × up: +y when the
  // bow points to −x, −y when it points to +x.
  struct Case {
    const char* name;
    int forward_sign;
    double gy;
    int side;  // where the barge rests: +1 starboard down
  };
  const Case kCases[] = {
      {"G to +y, bow to -x: starboard", -1, 0.1, 1},
      {"G to -y, bow to -x: port", -1, -0.1, -1},
      {"G to +y, bow to +x: port", 1, 0.1, -1},
  };
  const Barge barge;
  const double bm = barge.B * barge.B / (12 * barge.T);
  const double gm = barge.T / 2 + bm - barge.zg;
  // tan φ (GM + ½ BM tan² φ) = 0.1 inside the wall-sided range.
  double lo = 0, hi = 0.5;
  for (int k = 0; k < 200; ++k) {
    const double t = (lo + hi) / 2;
    (t * (gm + bm * t * t / 2) < 0.1 ? lo : hi) = t;
  }
  const double rest = std::atan((lo + hi) / 2) / kRad;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Assembly a = barge.Make(c.gy);
    a.input.Axes.forward_sign = c.forward_sign;
    const StabilityResult r = SolveStability(a.input, StabilityOptions{});
    EXPECT_FALSE(r.Symmetric);
    // Both sides by default.
    EXPECT_EQ(-180, r.Points.front().HeelDeg);
    EXPECT_EQ(180, r.Points.back().HeelDeg);
    const HeeledPosition& up = At(r, 0);
    EXPECT_NEAR(-c.side * 0.1, up.GZ, 1e-9);
    EXPECT_NEAR(0, up.KN, 1e-9);
    ASSERT_TRUE(r.Starboard.has_value());
    ASSERT_TRUE(r.Port.has_value());
    const CurveFigures& low = c.side > 0 ? *r.Starboard : *r.Port;
    const CurveFigures& high = c.side > 0 ? *r.Port : *r.Starboard;
    ASSERT_TRUE(low.EquilibriumHeelDeg.has_value());
    EXPECT_NEAR(rest, *low.EquilibriumHeelDeg, 1e-6);
    EXPECT_FALSE(high.EquilibriumHeelDeg.has_value());
    // The crossing was refined onto the curve: one point shown lies on it.
    int refined = 0;
    for (const HeeledPosition& p : r.Points) {
      if (std::fabs(p.HeelDeg - c.side * rest) < 0.1 &&
          p.Origin == HeeledPosition::Kind::kRefined) {
        ++refined;
        EXPECT_NEAR(c.side * rest, p.HeelDeg, 1e-4);
        EXPECT_NEAR(0, p.GZ, 1e-6);
      }
    }
    EXPECT_EQ(1, refined);
  }
}

TEST(StabilitySolveTest, LollIsTheEquilibriumHeel) {
  // G on the centre plane, so high that GM = -0.1 m: upright the lever is
  // 0 and falls below it; it rises through 0 again at the angle of loll,
  // tan² φ = -2 GM / BM inside the wall-sided range, on either side.
  Barge barge;
  const double bm = barge.B * barge.B / (12 * barge.T);
  barge.zg = barge.T / 2 + bm + 0.1;
  const double loll = std::atan(std::sqrt(0.2 / bm)) / kRad;
  ASSERT_LT(std::tan(loll * kRad) * barge.B / 2, barge.D - barge.T);
  StabilityOptions both;
  for (double heel = -180; heel <= 180; heel += 5)
    both.HeelsDeg.push_back(heel);
  const StabilityOptions kOptions[] = {StabilityOptions{}, both};
  for (const StabilityOptions& options : kOptions) {
    SCOPED_TRACE(options.HeelsDeg.size());
    const StabilityResult r = SolveStability(barge.Make().input, options);
    ASSERT_TRUE(r.Starboard.has_value());
    ASSERT_TRUE(r.Starboard->EquilibriumHeelDeg.has_value());
    EXPECT_NEAR(loll, *r.Starboard->EquilibriumHeelDeg, 1e-6);
    EXPECT_LT(r.Starboard->InitialGM, 0);
    EXPECT_FALSE(r.Starboard->Criteria.back().Passed);
    EXPECT_EQ(options.HeelsDeg.empty(), !r.Port.has_value());
    if (r.Port) {
      ASSERT_TRUE(r.Port->EquilibriumHeelDeg.has_value());
      EXPECT_NEAR(loll, *r.Port->EquilibriumHeelDeg, 1e-6);
    }
  }
}

TEST(StabilitySolveTest, HorizontalCylinderConvergesToTheCircle) {
  // Axis along x at height 0, radius 1, G 0.3 below the axis, floating with
  // its axis 0.2 above the water. B stays on a circle about the axis, so
  // GZ = (z_axis − z_G) sin φ at every heel.
  const double radius = 1, length = 6, zg = -0.3;
  double first = 0, last = 0;
  for (int sides : {24, 48, 96}) {
    SCOPED_TRACE(sides);
    // A prism along z turned to lie along x, centred on the axis.
    const TriangleList mesh =
        Moved(MakePrism(0, 0, radius, sides, -length / 2, length / 2),
              {0, 1, 0}, kPi / 2, {0, 0, 0});
    Assembly a;
    const double h = 0.2;  // the axis above the water
    const double segment =
        (std::acos(h / radius) - h * std::sqrt(1 - h * h)) * length;
    a.AddMesh("Cylinder", 1025 * segment, mesh);
    a.input.MassCenter = {0, 0, zg};
    StabilityOptions options;
    // Every degree: the error of a polygon's B depends on the angle within
    // each step of the polygon's symmetry.
    for (int deg = 0; deg <= 180; ++deg) options.HeelsDeg.push_back(deg);
    options.RefinementRounds = 0;
    const StabilityResult r = SolveStability(a.input, options);
    double worst = 0;
    for (double heel : options.HeelsDeg) {
      const HeeledPosition& p = At(r, heel);
      worst = std::max(worst, std::fabs(-zg * std::sin(heel * kRad) - p.GZ));
      EXPECT_NEAR(0, p.TrimDeg, 1e-7);
    }
    // The polygon's B strays from the circle by O(1/N²): the error
    // shrinks as the mesh is refined, if not evenly at each step.
    EXPECT_LT(worst, 0.1 * radius / (sides * sides));
    if (sides == 24) first = worst;
    last = worst;
  }
  EXPECT_LT(last, first / 4);
}

TEST(StabilitySolveTest, SphereRightsByItsCentreAboveG) {
  const double radius = 1;
  Assembly a;
  const TriangleList mesh = MakeUvSphere({0, 0, 0}, radius, 96, 48);
  // Half submerged.
  a.AddMesh("Ball", 1025 * 2 * kPi / 3, mesh);
  a.input.MassCenter = {0, 0, -0.25};
  StabilityOptions options;
  options.HeelsDeg = {0, 20, 45, 70, 90, 135};
  options.RefinementRounds = 0;
  const StabilityResult r = SolveStability(a.input, options);
  for (double heel : options.HeelsDeg) {
    SCOPED_TRACE(heel);
    EXPECT_NEAR(0.25 * std::sin(heel * kRad), At(r, heel).GZ, 2e-3);
  }
  EXPECT_NEAR(0.25, r.Starboard->InitialGM, 2e-3);
}

TEST(StabilitySolveTest, InitialGMMatchesTheFloat) {
  // Bodies symmetric about their centre plane: the slope of the curve at
  // upright is GM transverse at the free float (K44 / ρ g ∇ there, since F
  // and G share the centre plane), and the level float's GM_T where the
  // free float is level (the box) or nearly so (the sample hull, trimmed
  // by G lying off the centre of buoyancy).
  struct Case {
    const char* name;
    TriangleList mesh;
    double mass;
    Vector3 g;
    double free_tolerance;
    double level_tolerance;
  };
  // The faceted hull's waterline crosses vertices within the quarter
  // degrees the slope is read over: it agrees to 1e-4 there.
  const Case kCases[] = {
      {"box",
       MakeBox({0, -1, 0}, {8, 1, 1.5}, 2, 2, 2),
       1025 * 8 * 2 * 0.6,
       {4, 0, 0.5},
       1e-7,
       1e-7},
      {"sample hull", MakeSampleHull(), 2500, {5.2, 0, -1.1}, 1e-4, 2e-2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FloatingModel level;
    level.Bodies.push_back(testing::MeshBody(c.name, c.mass, c.mesh));
    level.MassCenter = c.g;
    const testing::FloatResult floated = testing::SolveFloating(level);

    Assembly a;
    a.AddMesh(c.name, c.mass, c.mesh);
    a.input.MassCenter = c.g;
    const EquilibriumResult free =
        SolveEquilibrium(a.input, EquilibriumRequest::Free());
    const double gm_free =
        free.Stiffness[3][3] /
        (a.input.WaterDensity * kStandardGravity * free.Volume);
    StabilityOptions options;
    options.HeelsDeg = {0, 10, 20, 30, 40};
    const StabilityResult r = SolveStability(a.input, options);
    EXPECT_TRUE(r.Symmetric);
    EXPECT_NEAR(gm_free, r.Starboard->InitialGM, c.free_tolerance * gm_free);
    EXPECT_NEAR(floated.GMTransverse, r.Starboard->InitialGM,
                c.level_tolerance * floated.GMTransverse);
    EXPECT_NEAR(free.Trim / kRad, At(r, 0).TrimDeg, 1e-6);
  }
}

TEST(StabilitySolveTest, PointBodyHeelsAsAPoint) {
  // A buoyant point near the starboard deck edge: dry upright, under water
  // once the barge heels far enough to starboard.
  const Barge barge;
  Assembly a = barge.Make();
  a.AddPoint("Fender", 0, 0.05, {barge.L / 2, 1.9, 1.5});
  StabilityOptions options;
  options.HeelsDeg = {0, 10, 40, 60};
  options.RefinementRounds = 0;
  const StabilityResult r = SolveStability(a.input, options);
  EXPECT_FALSE(At(r, 0).WetPointBodies[1]);
  EXPECT_FALSE(At(r, 10).WetPointBodies[1]);
  EXPECT_TRUE(At(r, 60).WetPointBodies[1]);
  EXPECT_FALSE(At(r, 60).WetPointBodies[0]);
  for (const HeeledPosition& p : r.Points) {
    EXPECT_NEAR(barge.Mass() / barge.rho, p.Volume, 1e-9);
  }
}

// A source that counts how often its first slice is read: the passes made
// over it.
class CountingSource : public TriangleSource {
 public:
  explicit CountingSource(TriangleList triangles)
      : inner_(std::move(triangles)) {}
  size_t TriangleCount() const override { return inner_.TriangleCount(); }
  size_t SliceCount() const override { return inner_.SliceCount(); }
  void VisitSlice(size_t slice, const Visitor& visit) const override {
    if (slice == 0) ++passes;
    inner_.VisitSlice(slice, visit);
  }
  mutable int passes = 0;

 private:
  TriangleListSource inner_;
};

TEST(StabilitySolveTest, PassesDoNotGrowWithTheAngles) {
  // The same barge over 7 angles and over 73: every batch of angles shares
  // its passes, so ten times the angles cost nowhere near ten times the
  // passes.
  const Barge barge;
  int passes[2] = {0, 0};
  size_t points[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    auto source = std::make_shared<CountingSource>(
        MakeBox({0, -barge.B / 2, 0}, {barge.L, barge.B / 2, barge.D}));
    FloatingModel input;
    FloatingBody body;
    body.Name = "Barge";
    body.Mass = barge.Mass();
    body.Geometry = source;
    input.Bodies.push_back(body);
    input.MassCenter = {barge.L / 2, 0.05, barge.zg};
    StabilityOptions options;
    if (run == 0) options.HeelsDeg = {-180, -120, -60, 0, 60, 120, 180};
    const StabilityResult r = SolveStability(input, options);
    passes[run] = source->passes;
    points[run] = r.Points.size();
  }
  EXPECT_GE(points[1], 73u);
  EXPECT_LT(passes[1], 2 * passes[0]);
}

TEST(StabilitySolveTest, RefinedAnglesStartFromTheirNeighbours) {
  // A 37-angle curve of the barge and of a lying cylinder: the refined
  // angles start from the solutions beside them and take a few passes
  // each, not a fresh bracket of the sinkage. The refined points still
  // float the mass and lie on the curve of a run without refinement.
  const Barge barge;
  struct Case {
    const char* name;
    TriangleList mesh;
    Vector3 g;
    double mass;
  };
  // A prism along z turned to lie along x, centred on its axis, floating
  // with the axis 0.2 above the water.
  const double radius = 1, length = 6, h = 0.2;
  const TriangleList cylinder =
      Moved(MakePrism(0, 0, radius, 96, -length / 2, length / 2), {0, 1, 0},
            kPi / 2, {0, 0, 0});
  const double segment =
      (std::acos(h / radius) - h * std::sqrt(1 - h * h)) * length;
  const Case kCases[] = {
      {"barge",
       MakeBox({0, -barge.B / 2, 0}, {barge.L, barge.B / 2, barge.D}),
       {barge.L / 2, 0.05, barge.zg},
       barge.Mass()},
      {"cylinder", cylinder, {0.1, 0.02, -0.3}, 1025 * segment},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto source = std::make_shared<CountingSource>(c.mesh);
    FloatingModel input;
    FloatingBody body;
    body.Name = c.name;
    body.Mass = c.mass;
    body.Geometry = source;
    input.Bodies.push_back(body);
    input.MassCenter = c.g;
    StabilityOptions options;
    for (int k = 0; k <= 36; ++k) options.HeelsDeg.push_back(5.0 * k);
    const StabilityResult refined = SolveStability(input, options);
    const int passes = source->passes;
    source->passes = 0;
    options.RefinementRounds = 0;
    const StabilityResult plain = SolveStability(input, options);
    const int first = source->passes;
    // Three rounds of refinement, a handful of passes each: a fresh
    // bracket would cost every round as much as the first batch. The
    // halving for the areas and the figures' own rows are a few more
    // batches, warm too, in both runs.
    EXPECT_LE(passes - first, 15);
    EXPECT_LE(passes, 50);
    bool any = false;
    for (const HeeledPosition& p : refined.Points) {
      EXPECT_NEAR(c.mass / 1025, p.Volume, 1e-9 * c.mass / 1025);
      if (p.HeelDeg == std::round(p.HeelDeg)) continue;
      any = true;
      EXPECT_NEAR(CurveValue(CurveOf(plain), p.HeelDeg), p.GZ, 2e-3)
          << p.HeelDeg;
    }
    EXPECT_TRUE(any);
  }
}

TEST(StabilitySolveTest, RefusesWhatCannotFloat) {
  struct Case {
    const char* name;
    double mass;
    const char* message;
  };
  const Case kCases[] = {
      {"too heavy", 1025 * 100,
       "The assembly sinks: its mass of 102500 kg is more than the 82000 kg "
       "of water its whole volume of 80 cubic meters displaces."},
      {"no mass", 0, "The total mass is 0 kg: only a positive mass can float."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Barge barge;
    Assembly a = barge.Make();
    a.input.Bodies[0].Mass = c.mass;
    try {
      SolveStability(a.input, StabilityOptions{});
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_STREQ(c.message, e.what());
    }
  }
}

}  // namespace
}  // namespace tarvenholm
