#include "hydrostatics/equilibrium.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "hydrostatics/testing/floating_fixtures.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::BoxBarge;
using testing::BoxWithPointBody;
using testing::MakeBox;
using testing::MakePrism;
using testing::MeshBody;
using testing::MissOf;
using testing::Moved;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRho = 1025;
constexpr double kRhoG = kRho * kStandardGravity;

// The box barge of these tests: 10 m long (x), 4 m wide (y), 3 m deep (z),
// its bottom centred on the origin, floating at a draft of 1 m.
constexpr double kL = BoxBarge::kLength, kB = BoxBarge::kBeam,
                 kD = BoxBarge::kDepth, kT = BoxBarge::kDraft;
constexpr double kMass = BoxBarge::kMass;
static_assert(BoxBarge::kWaterDensity == kRho);

FloatingModel Barge(const Vector3& g) { return BoxBarge::Model(g); }

// The angle a wall-sided box settles at when its G lies `offset` off the
// middle plane: tan a (GM + BM tan² a / 2) = offset.
double WallSidedAngle(double gm, double bm, double offset) {
  double t = offset / gm;
  for (int i = 0; i < 100; ++i) {
    const double f = t * (gm + bm * t * t / 2) - offset;
    t -= f / (gm + 1.5 * bm * t * t);
  }
  return std::atan(t);
}

TEST(EquilibriumTest, BargeSettlesAtTheWallSidedAngle) {
  // G 1.5 m up: GM_T = 0.5 + 4/3 - 1.5, GM_L = 0.5 + 100/12 - 1.5. The bow
  // points to -x, so G moved to +x trims by the stern; starboard is +y.
  const double kg = 1.5;
  const double bm_t = kB * kB / (12 * kT), bm_l = kL * kL / (12 * kT);
  const double gm_t = kT / 2 + bm_t - kg, gm_l = kT / 2 + bm_l - kg;
  struct Case {
    const char* name;
    Vector3 g;
    double heel;
    double trim;
  };
  const Case kCases[] = {
      {"G on the middle", {0, 0, kg}, 0, 0},
      {"G to starboard", {0, 0.05, kg}, WallSidedAngle(gm_t, bm_t, 0.05), 0},
      {"G to port", {0, -0.08, kg}, -WallSidedAngle(gm_t, bm_t, 0.08), 0},
      {"G aft", {0.5, 0, kg}, 0, WallSidedAngle(gm_l, bm_l, 0.5)},
      {"G forward", {-0.3, 0, kg}, 0, -WallSidedAngle(gm_l, bm_l, 0.3)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const EquilibriumResult r =
        SolveEquilibrium(Barge(c.g), EquilibriumRequest::Free());
    EXPECT_NEAR(c.heel, r.Heel, 1e-9);
    EXPECT_NEAR(c.trim, r.Trim, 1e-9);
    EXPECT_NEAR(kL * kB * kT, r.Volume, 1e-8);
    EXPECT_NEAR(0, r.LeverStarboard, 1e-9);
    EXPECT_NEAR(0, r.LeverForward, 1e-9);
    // B on the vertical through G in the earth frame.
    EXPECT_NEAR(r.MassCenterEarth.X, r.BuoyancyCenterEarth.X, 1e-9);
    EXPECT_NEAR(r.MassCenterEarth.Y, r.BuoyancyCenterEarth.Y, 1e-9);
    EXPECT_LT(r.BuoyancyCenterEarth.Z, r.MassCenterEarth.Z);
    // Wall-sided: the middle of the bottom stays a draft below the water.
    const Vector3 keel_middle{0, 0, 0};
    EXPECT_NEAR(-kT * std::cos(r.Heel) * std::cos(r.Trim),
                Dot(r.Plane.N, keel_middle) - Dot(r.Plane.N, r.Plane.Origin),
                1e-8);
  }
}

TEST(EquilibriumTest, HeldAnglesLeaveTheOtherFree) {
  const double kg = 1.5;
  const double bm_l = kL * kL / (12 * kT), gm_l = kT / 2 + bm_l - kg;
  // Held heel with G aft: the trim is still the wall-sided one, since a
  // box heeled within its walls has the same longitudinal stability.
  const EquilibriumResult held =
      SolveEquilibrium(Barge({0.5, 0, kg}), EquilibriumRequest::AtHeel(0.1));
  EXPECT_EQ(0.1, held.Heel);
  EXPECT_NEAR(kL * kB * kT, held.Volume, 1e-8);
  EXPECT_NEAR(0, held.LeverForward, 1e-9);
  EXPECT_GT(held.LeverStarboard, 0);  // a heeled box rights itself
  // A level float leaves both levers.
  const EquilibriumResult level =
      SolveEquilibrium(Barge({0.5, 0.05, kg}), EquilibriumRequest::Level());
  EXPECT_EQ(0, level.Heel);
  EXPECT_EQ(0, level.Trim);
  EXPECT_NEAR(kT, Dot(level.Plane.N, level.Plane.Origin), 1e-9);
  EXPECT_NEAR(0.5, level.LeverForward, 1e-9);
  EXPECT_NEAR(-0.05, level.LeverStarboard, 1e-9);
  (void)gm_l;
}

TEST(EquilibriumTest, PlacedBoxFloatsAsTheSameBody) {
  // A box turned about the up axis and moved floats in the same physical
  // position: the plane and G move with it.
  const Vector3 g{0.4, -0.06, 1.4};
  const EquilibriumResult plain =
      SolveEquilibrium(Barge(g), EquilibriumRequest::Free());
  const Vector3 up{0, 0, 1};
  const Vector3 offset{5, -3, 2};
  for (double angle : {0.5, 2.0, -1.0}) {
    SCOPED_TRACE(angle);
    auto turn = [&](const Vector3& p) {
      return Vector3{std::cos(angle) * p.X - std::sin(angle) * p.Y + offset.X,
                     std::sin(angle) * p.X + std::cos(angle) * p.Y + offset.Y,
                     p.Z + offset.Z};
    };
    FloatingModel input = Barge(turn(g));
    input.Bodies[0] =
        MeshBody("Hull", kMass,
                 Moved(MakeBox({-kL / 2, -kB / 2, 0}, {kL / 2, kB / 2, kD}), up,
                       angle, offset));
    const EquilibriumResult r = SolveEquilibrium(input, {});
    const Vector3 n = plain.Plane.N;
    const Vector3 turned{std::cos(angle) * n.X - std::sin(angle) * n.Y,
                         std::sin(angle) * n.X + std::cos(angle) * n.Y, n.Z};
    EXPECT_NEAR(turned.X, r.Plane.N.X, 1e-9);
    EXPECT_NEAR(turned.Y, r.Plane.N.Y, 1e-9);
    EXPECT_NEAR(turned.Z, r.Plane.N.Z, 1e-9);
    EXPECT_NEAR(Dot(n, plain.Plane.Origin) + Dot(turned, offset),
                Dot(r.Plane.N, r.Plane.Origin), 1e-8);
    EXPECT_NEAR(plain.Volume, r.Volume, 1e-8);
  }
}

TEST(EquilibriumTest, CylinderMetacentreStaysOnItsAxis) {
  // A horizontal cylinder along x: whatever the heel, B moves on a circle
  // about the axis and the metacentre is the axis. The polygon of N sides
  // is a circle to within about (π/N)²/2 of its radius.
  const double radius = 1, length = 6;
  const int sides = 400;
  const TriangleList prism =
      Moved(MakePrism(0, 0, radius, sides, -length / 2, length / 2), {0, 1, 0},
            kPi / 2, {0, 0, 2});
  const double area = sides / 2.0 * std::sin(2 * kPi / sides);
  const double volume = area * length * 0.35;
  FloatingModel input;
  input.Bodies.push_back(MeshBody("Hull", kRho * volume, prism));
  input.MassCenter = {0, 0, 1.5};
  input.WaterDensity = kRho;
  for (double degrees : {0.0, 10.0, 35.0, 80.0, 140.0}) {
    SCOPED_TRACE(degrees);
    const EquilibriumResult r = SolveEquilibrium(
        input, EquilibriumRequest{degrees * kPi / 180, 0.0, std::nullopt});
    ASSERT_TRUE(r.FlotationCenter);
    const PlaneIntegrals& s = r.Integrals;
    const double i_f = s.Ayy - s.Ay * s.Ay / s.Area;
    // The metacentre, earth frame: BM above B.
    const Vector3 m{r.BuoyancyCenterEarth.X, r.BuoyancyCenterEarth.Y,
                    r.BuoyancyCenterEarth.Z + i_f / r.Volume};
    // The axis in the earth frame: the body point (0, 0, 2) turned about G.
    const double phi = r.Heel;
    const double dz = 2 - 1.5;
    const Vector3 axis{0, dz * std::sin(phi), 1.5 + dz * std::cos(phi)};
    const double circle = std::pow(kPi / sides, 2);
    EXPECT_NEAR(axis.Y, m.Y, circle);
    EXPECT_NEAR(axis.Z, m.Z, circle);
    EXPECT_NEAR(0, r.Trim, 1e-12);
  }
}

TEST(EquilibriumTest, CylinderConvergesAsTheSquareOfItsSides) {
  // Against the circle, the metacentre of the polygon of N sides is off
  // the axis by a distance that falls as 1/N².
  auto miss = [](int sides) {
    const double radius = 1, length = 6;
    const TriangleList prism =
        Moved(MakePrism(0, 0, radius, sides, -length / 2, length / 2),
              {0, 1, 0}, kPi / 2, {0, 0, 2});
    FloatingModel input;
    input.Bodies.push_back(MeshBody("Hull", kRho * kPi * length * 0.4, prism));
    input.MassCenter = {0, 0, 1.5};
    input.WaterDensity = kRho;
    const double phi = 35 * kPi / 180;
    const EquilibriumResult r =
        SolveEquilibrium(input, EquilibriumRequest{phi, 0.0, std::nullopt});
    const PlaneIntegrals& s = r.Integrals;
    const double bm = (s.Ayy - s.Ay * s.Ay / s.Area) / r.Volume;
    const double dy = r.BuoyancyCenterEarth.Y - 0.5 * std::sin(phi);
    const double dz =
        r.BuoyancyCenterEarth.Z + bm - (1.5 + 0.5 * std::cos(phi));
    return std::hypot(dy, dz);
  };
  // Where the water cuts the sides varies with N, so the miss wavers about
  // the trend; N² times it stays bounded, where a first-order error would
  // grow with N.
  for (int sides : {24, 48, 96, 192, 384, 768}) {
    SCOPED_TRACE(sides);
    EXPECT_LT(miss(sides) * sides * sides, 2.0);
  }
  EXPECT_GT(miss(24) / miss(768), 200);
}

TEST(EquilibriumTest, CatamaranTakesItsBeamFromTheParallelAxes) {
  // Two hulls 1 m wide, their middles 2 m either side of the centre
  // plane: I = 2 (L b³ / 12 + L b 2²) about the centre plane.
  FloatingModel input;
  input.Bodies.push_back(
      MeshBody("Hull", kRho * 10, MakeBox({-5, -2.5, 0}, {5, -1.5, 2})));
  input.Bodies.push_back(
      MeshBody("Hull", kRho * 10, MakeBox({-5, 1.5, 0}, {5, 2.5, 2})));
  input.MassCenter = {0, 0, 1.2};
  input.WaterDensity = kRho;
  const EquilibriumResult r = SolveEquilibrium(input, {});
  EXPECT_NEAR(0, r.Heel, 1e-9);
  EXPECT_NEAR(0, r.Trim, 1e-9);
  const double volume = 20, inertia = 2 * (10.0 / 12 + 10 * 4);
  EXPECT_NEAR(volume, r.Volume, 1e-9);
  EXPECT_NEAR(kRhoG * (inertia + volume * (0.5 - 1.2)), r.Stiffness[3][3],
              1e-9 * kRhoG * inertia);
}

TEST(EquilibriumTest, StiffnessOfTheBoxMatchesItsFormulas) {
  const double kg = 1.5;
  const double volume = kL * kB * kT;
  const double bm_t = kB * kB / (12 * kT), bm_l = kL * kL / (12 * kT);
  {
    SCOPED_TRACE("level and symmetric");
    const EquilibriumResult r =
        SolveEquilibrium(Barge({0, 0, kg}), EquilibriumRequest::Level());
    const StiffnessMatrix& k = r.Stiffness;
    const double scale = kRhoG * volume * 10;
    EXPECT_NEAR(kRhoG * kL * kB, k[2][2], 1e-9 * scale);
    EXPECT_NEAR(kRhoG * volume * (kT / 2 + bm_t - kg), k[3][3], 1e-9 * scale);
    EXPECT_NEAR(kRhoG * volume * (kT / 2 + bm_l - kg), k[4][4], 1e-9 * scale);
    for (auto [i, j] : {std::pair{2, 3}, {2, 4}, {3, 4}, {3, 5}, {4, 5}}) {
      EXPECT_NEAR(0, k[i][j], 1e-9 * scale) << i << j;
      EXPECT_EQ(k[i][j], k[j][i]);
    }
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(0, k[0][i]);
      EXPECT_EQ(0, k[1][i]);
      EXPECT_EQ(0, k[5][5]);
    }
  }
  {
    SCOPED_TRACE("held at 10 degrees of heel");
    const double phi = 10 * kPi / 180;
    const EquilibriumResult r = SolveEquilibrium(
        Barge({0, 0, kg}), EquilibriumRequest{phi, 0.0, std::nullopt});
    const StiffnessMatrix& k = r.Stiffness;
    const double scale = kRhoG * volume * 10;
    // Wall-sided: the waterplane, B/cos φ wide, is centred where the middle
    // plane meets the water, a draft above the bottom; G lies KG - T above
    // that point, so it stands (KG - T) sin φ to starboard of it.
    const double width = kB / std::cos(phi);
    const double a = kL * width;
    const double f_from_g = -(kg - kT) * std::sin(phi);
    EXPECT_NEAR(kRhoG * a, k[2][2], 1e-9 * scale);
    EXPECT_NEAR(kRhoG * a * f_from_g, k[2][3], 1e-9 * scale);
    EXPECT_GT(std::abs(k[2][3]), 1e3);
    // B in the body: off the middle by BM tan φ, up by BM tan² φ / 2.
    const double by = bm_t * std::tan(phi);
    const double bz = kT / 2 + bm_t * std::tan(phi) * std::tan(phi) / 2;
    const double b_above_g = (bz - kg) * std::cos(phi) - by * std::sin(phi);
    const double iyy =
        kL * width * width * width / 12 + a * f_from_g * f_from_g;
    EXPECT_NEAR(kRhoG * (iyy + volume * b_above_g), k[3][3], 1e-9 * scale);
    // B lies off the vertical through G: the yaw coupling is the lever.
    EXPECT_NEAR(-kRhoG * volume * r.LeverStarboard, k[4][5], 1e-9 * scale);
    EXPECT_GT(std::abs(k[4][5]), 1e3);
  }
}

TEST(EquilibriumTest, PointBodiesFloatAtTheirJump) {
  FloatingModel input;
  FloatingBody point;
  point.Name = "Buoy";
  point.Mass = 500;
  point.Volume = 1;
  point.Centroid = {1, 2, 3};
  input.Bodies.push_back(point);
  input.MassCenter = point.Centroid;
  input.WaterDensity = kRho;
  for (const EquilibriumRequest& request :
       {EquilibriumRequest::Free(), EquilibriumRequest::Level()}) {
    const EquilibriumResult r = SolveEquilibrium(input, request);
    EXPECT_TRUE(r.AtPointBodyJump);
    EXPECT_EQ(std::vector<size_t>{0}, r.JumpBodies);
    EXPECT_EQ(std::vector<size_t>{0}, r.PointBodiesOnPlane);
    EXPECT_EQ(3, Dot(r.Plane.N, r.Plane.Origin));
    EXPECT_EQ(0, r.Heel);
    EXPECT_EQ(0, r.Trim);
  }
}

// Balanced in the free degrees of freedom to within the solver's tolerance.
void ExpectBalanced(const FloatingModel& model, const EquilibriumRequest& held,
                    const EquilibriumResult& r) {
  const testing::EquilibriumMiss miss = MissOf(model, r);
  EXPECT_NEAR(0, miss.sinkage, 1e-8);
  if (!held.Heel) {
    EXPECT_NEAR(0, miss.starboard, 1e-8);
  }
  if (!held.Trim) {
    EXPECT_NEAR(0, miss.forward, 1e-8);
  }
}

TEST(EquilibriumTest, PointBodyCrossesTheWaterAsTheTrimTurns) {
  // Heeled, the box trims until the point body's centroid lies on the
  // water: the mass falls inside the jump it makes, and the trim balances
  // with the part of it that carries the mass.
  const FloatingModel model = BoxWithPointBody();
  const Vector3 weight = model.Bodies[1].Centroid;
  for (double degrees : {50.0, 57.0, 58.0}) {
    SCOPED_TRACE(degrees);
    const EquilibriumRequest request =
        EquilibriumRequest::AtHeel(degrees * kPi / 180);
    const EquilibriumResult r = SolveEquilibrium(model, request);
    EXPECT_EQ(*request.Heel, r.Heel);
    ExpectBalanced(model, request, r);
    if (r.AtPointBodyJump) {
      EXPECT_EQ(std::vector<size_t>{1}, r.JumpBodies);
      EXPECT_NEAR(Dot(r.Plane.N, r.Plane.Origin), Dot(r.Plane.N, weight),
                  1e-12);
    }
  }
  // Free in heel too, the box comes upright with the point below the water.
  const EquilibriumResult free = SolveEquilibrium(model, {});
  ExpectBalanced(model, {}, free);
}

TEST(EquilibriumTest, NegativeUprightStabilityLolls) {
  // G so high that GM_T < 0: upright is an equilibrium, but not a stable
  // one. The box settles at its angle of loll, tan² φ = -2 GM / BM while
  // the walls stay wet and the bottom under water; held upright, its roll
  // stiffness says it is unstable there.
  const double kg = 1.9;
  const double bm = kB * kB / (12 * kT);
  const double gm_t = kT / 2 + bm - kg;
  ASSERT_LT(gm_t, 0);
  const double loll = std::atan(std::sqrt(-2 * gm_t / bm));
  ASSERT_LT(std::tan(loll) * kB / 2, kT);
  const EquilibriumResult r =
      SolveEquilibrium(Barge({0, 0, kg}), EquilibriumRequest::Free());
  EXPECT_NEAR(loll, std::abs(r.Heel), 1e-9);
  EXPECT_GT(r.Stiffness[3][3], 0);
  EXPECT_NEAR(0, r.Trim, 1e-9);
  const EquilibriumResult upright =
      SolveEquilibrium(Barge({0, 0, kg}), EquilibriumRequest::Level());
  EXPECT_NEAR(kRhoG * kL * kB * kT * gm_t, upright.Stiffness[3][3], 1e-3);
}

TEST(EquilibriumTest, UnstableInPitchFindsTheStablePosition) {
  // Upright, the wall (thin along x) is unstable in pitch and falls on its
  // face; the cube, unstable upright and edge down, floats vertex up. Both
  // are found only by starts over trim as well as heel.
  // The water's normal in the body frame, by the size of each component
  // (either way up): the wall's thin axis, the cube's diagonal. (On its
  // face the wall's heel only turns it about the vertical.)
  struct Case {
    const char* name;
    Vector3 high;
    Vector3 normal;
  };
  const double third = 1 / std::sqrt(3.0);
  const Case kCases[] = {
      {"wall", {1, 4, 3}, {1, 0, 0}},
      {"cube", {1, 1, 1}, {third, third, third}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FloatingModel model;
    model.Bodies.push_back(MeshBody("Body",
                                    500 * c.high.X * c.high.Y * c.high.Z,
                                    MakeBox({0, 0, 0}, c.high)));
    model.MassCenter = Times(0.5, c.high);
    model.WaterDensity = kRho;
    const EquilibriumResult r = SolveEquilibrium(model, {});
    EXPECT_NEAR(c.normal.X, std::abs(r.Plane.N.X), 1e-9);
    EXPECT_NEAR(c.normal.Y, std::abs(r.Plane.N.Y), 1e-9);
    EXPECT_NEAR(c.normal.Z, std::abs(r.Plane.N.Z), 1e-9);
    ExpectBalanced(model, {}, r);
    EXPECT_GT(r.Stiffness[3][3], 0);
    EXPECT_GT(r.Stiffness[4][4], 0);
  }
}

TEST(EquilibriumTest, FacetedNeutralBodiesStayUprightTrueNegativeGmLolls) {
  // A cylinder of 128 sides about its axis and a sphere of 48 × 24 facets
  // about its centre are neutral in theory; their facets leave a GM of a
  // few tenths of a millimetre, of either sign, within what faceting can
  // produce: they float as placed. A smooth box with GM -0.2 m lolls, one
  // with GM +0.001 m floats upright.
  const double bm = kB * kB / (12 * kT), neutral_kg = kT / 2 + bm;
  struct Case {
    const char* name;
    FloatingModel model;
    bool lolls;
  };
  auto neutral = [](TriangleList mesh, double volume) {
    FloatingModel model;
    model.Bodies.push_back(MeshBody("Body", 0.5 * kRho * volume, mesh));
    model.MassCenter = {0, 0, 1};
    model.WaterDensity = kRho;
    return model;
  };
  const Case kCases[] = {
      {"cylinder",
       neutral(
           Moved(MakePrism(0, 0, 1, 128, -3, 3), {0, 1, 0}, kPi / 2, {0, 0, 1}),
           6 * 64 * std::sin(2 * kPi / 128)),
       false},
      {"sphere", neutral(testing::MakeUvSphere({0, 0, 1}, 1, 48, 24), 4.1),
       false},
      {"box, GM -0.2 m", Barge({0, 0, neutral_kg + 0.2}), true},
      {"box, GM +0.001 m", Barge({0, 0, neutral_kg - 0.001}), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const EquilibriumResult upright =
        SolveEquilibrium(c.model, EquilibriumRequest::Level());
    const double gm = upright.Stiffness[3][3] / (kRhoG * upright.Volume);
    const EquilibriumResult r = SolveEquilibrium(c.model, {});
    EXPECT_EQ(c.lolls, -gm > r.NeutralGm) << gm << " " << r.NeutralGm;
    if (c.lolls) {
      EXPECT_GT(std::abs(r.Heel), 0.1);
    } else {
      EXPECT_NEAR(0, r.Heel, 1e-9);
    }
    ExpectBalanced(c.model, {}, r);
  }
}

TEST(EquilibriumTest, PrefersTheStablePosition) {
  // G to starboard and high: from upright Newton may reach an unstable
  // equilibrium heeled to port; the stable one heels to starboard, where
  // the roll stiffness is positive.
  const EquilibriumResult r =
      SolveEquilibrium(Barge({0, 0.1, 1.9}), EquilibriumRequest::Free());
  EXPECT_GT(r.Heel, 0);
  EXPECT_GT(r.Stiffness[3][3], 0);
  EXPECT_NEAR(0, r.LeverStarboard, 1e-9);
}

TEST(EquilibriumTest, ShelfGivesTheSectionsBelowAndAbove) {
  // A narrow box under a wide one: at the step the waterplane jumps from
  // 10 × 4 to 10 × 6.
  FloatingModel input;
  input.Bodies.push_back(MeshBody("Hull", 0, MakeBox({0, -2, 0}, {10, 2, 1})));
  input.Bodies.push_back(MeshBody("Hull", 0, MakeBox({0, -3, 1}, {10, 3, 2})));
  input.Bodies[0].Mass = kRho * 40;
  input.MassCenter = {5, 0, 0.8};
  input.WaterDensity = kRho;
  struct Case {
    const char* name;
    EquilibriumRequest request;
  };
  const Case kCases[] = {{"given draft", EquilibriumRequest::AtDraft(1)},
                         {"solved", EquilibriumRequest::Level()}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const EquilibriumResult r = SolveEquilibrium(input, c.request);
    ASSERT_TRUE(r.JustBelow && r.JustAbove);
    EXPECT_NEAR(40, r.JustBelow->Area, 1e-6);
    EXPECT_NEAR(60, r.JustAbove->Area, 1e-6);
  }
  const EquilibriumResult clear =
      SolveEquilibrium(input, EquilibriumRequest::AtDraft(0.5));
  EXPECT_FALSE(clear.JustBelow);
}

TEST(EquilibriumTest, WaterplaneAboveTheTopSubmergesTheWhole) {
  const FloatingModel input = Barge({0, 0, 1.5});
  for (double draft : {3.5, 1e6, 1e15, 1e20}) {
    SCOPED_TRACE(draft);
    const EquilibriumResult r =
        SolveEquilibrium(input, EquilibriumRequest::AtDraft(draft));
    EXPECT_NEAR(kL * kB * kD, r.Volume, 1e-9);
    EXPECT_FALSE(r.FlotationCenter);
    EXPECT_NEAR(kD / 2, r.BuoyancyCenter.Z, 1e-9);
  }
}

TEST(EquilibriumTest, RefusesWhatCannotFloat) {
  struct Case {
    const char* name;
    FloatingModel input;
    EquilibriumRequest request;
    const char* message;
  };
  FloatingModel heavy = Barge({0, 0, 1});
  heavy.Bodies[0].Mass = kRho * 200;
  std::vector<Case> cases = {
      {"sinks", heavy, {}, "The assembly sinks"},
      {"nothing below", Barge({0, 0, 1}), EquilibriumRequest::AtDraft(-1),
       "Nothing lies below the water at a draft of -1 m"},
      {"no bodies", FloatingModel{}, {}, "nothing to float"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      SolveEquilibrium(c.input, c.request);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.message))
          << e.what();
    }
  }
}

TEST(EquilibriumTest, BatchGivesEachRequestAsAlone) {
  const FloatingModel input = Barge({0.3, 0.02, 1.5});
  std::vector<EquilibriumRequest> requests;
  for (double degrees = -60; degrees <= 60; degrees += 15)
    requests.push_back(EquilibriumRequest::AtHeel(degrees * kPi / 180));
  requests.push_back(EquilibriumRequest::Free());
  requests.push_back(EquilibriumRequest::AtDraft(1.2, 0.1, 0));
  const std::vector<EquilibriumResult> batch = SolveEquilibria(input, requests);
  ASSERT_EQ(requests.size(), batch.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    const EquilibriumResult alone = SolveEquilibrium(input, requests[i]);
    EXPECT_NEAR(alone.Heel, batch[i].Heel, 1e-12);
    EXPECT_NEAR(alone.Trim, batch[i].Trim, 1e-12);
    EXPECT_NEAR(alone.Volume, batch[i].Volume, 1e-9);
    EXPECT_NEAR(alone.LeverStarboard, batch[i].LeverStarboard, 1e-9);
  }
}

TEST(EquilibriumTest, UpAxisYFloatsTheSameBody) {
  // The barge modelled y-up: its height along y, its breadth along -z.
  FloatingModel input;
  input.Bodies.push_back(MeshBody(
      "Hull", kMass, MakeBox({-kL / 2, 0, -kB / 2}, {kL / 2, kD, kB / 2})));
  input.MassCenter = {0.5, 1.5, 0};
  input.WaterDensity = kRho;
  input.Axes.up = ShipAxes::Up::kY;
  const EquilibriumResult y_up = SolveEquilibrium(input, {});
  const EquilibriumResult z_up =
      SolveEquilibrium(Barge({0.5, 0, 1.5}), EquilibriumRequest::Free());
  EXPECT_NEAR(z_up.Trim, y_up.Trim, 1e-9);
  EXPECT_NEAR(0, y_up.Heel, 1e-9);
  EXPECT_NEAR(z_up.BuoyancyCenterEarth.Z, y_up.BuoyancyCenterEarth.Y, 1e-9);
}

// A source that counts the reads of its first slice.
class CountingSource : public TriangleSource {
 public:
  explicit CountingSource(TriangleList triangles)
      : inner_(std::move(triangles)) {}
  size_t TriangleCount() const override { return inner_.TriangleCount(); }
  size_t SliceCount() const override { return inner_.SliceCount(); }
  void VisitSlice(size_t slice, const Visitor& visit) const override {
    if (slice == 0) ++reads;
    inner_.VisitSlice(slice, visit);
  }
  mutable int reads = 0;

 private:
  TriangleListSource inner_;
};

TEST(EquilibriumTest, LevelFloatReadsTheMeshThreeTimes) {
  // The check of the input, the whole volume, the narrowing to the bracket
  // of the sinkage: the bracket steps and the last pass keep to the
  // narrowed triangles.
  auto source = std::make_shared<CountingSource>(
      MakeBox({-kL / 2, -kB / 2, 0}, {kL / 2, kB / 2, kD}, 4, 4, 4));
  FloatingModel input = Barge({0, 0, 1.5});
  input.Bodies[0].Geometry = source;
  const EquilibriumResult r =
      SolveEquilibrium(input, EquilibriumRequest::Level());
  EXPECT_NEAR(kMass / kRho, r.Volume, 1e-9);
  EXPECT_NEAR(kT, Dot(r.Plane.N, r.Plane.Origin), 1e-9);
  EXPECT_NEAR(kL * kB, r.Integrals.Area, 1e-9);
  EXPECT_LE(source->reads, 3);
}

}  // namespace
}  // namespace tarvenholm
