#include "hydrostatics/loading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/error.h"
#include "base/physics.h"
#include "hydrostatics/testing/floating_fixtures.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::BoxBarge;
using testing::MakeBox;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// A box tank 4 m along x, 2 m across (y, starboard +y) and 1 m deep, its
// bottom at z = `bottom`, centred on the middle line.
std::shared_ptr<const TriangleSource> BoxTank(double bottom = 0) {
  return std::make_shared<TriangleListSource>(
      MakeBox({-2, -1, bottom}, {2, 1, bottom + 1}, 2, 2, 2));
}
constexpr double kTankLength = 4, kTankBreadth = 2, kTankHeight = 1;

Tank HalfFullBoxTank(double bottom = 0) {
  return Tank("Water", BoxTank(bottom), 1000, 4, ShipAxes());
}

TEST(TankTest, HalfFullBoxHasTheFreeSurfaceMomentOfItsRectangle) {
  const FluidSurface fluid = HalfFullBoxTank().Settle(0, 0);
  EXPECT_NEAR(kTankLength * std::pow(kTankBreadth, 3) / 12, fluid.i_t, 1e-9);
  EXPECT_NEAR(kTankBreadth * std::pow(kTankLength, 3) / 12, fluid.i_l, 1e-9);
  EXPECT_NEAR(8, fluid.area, 1e-9);
  EXPECT_NEAR(0.25, fluid.centroid.Z, 1e-12);
  EXPECT_NEAR(0, fluid.centroid.Y, 1e-12);
  EXPECT_FALSE(fluid.full || fluid.empty);
}

// The wedge of a rectangular section of breadth b and depth d heeled by φ
// while the surface meets both walls: the centroid moves b² tan φ / 12d
// across and b² tan² φ / 24d up, and the surface is b / cos φ wide.
TEST(TankTest, FluidWedgeMovesAsTheClosedFormSays) {
  const Tank tank = HalfFullBoxTank();
  const double d = 0.5, b = kTankBreadth;
  for (double deg : {5.0, 10.0, 20.0, -15.0}) {
    SCOPED_TRACE(deg);
    const double t = std::tan(deg * kDeg);
    const FluidSurface fluid = tank.Settle(deg * kDeg, 0);
    EXPECT_NEAR(b * b * t / (12 * d), fluid.centroid.Y, 1e-10);
    EXPECT_NEAR(d / 2 + b * b * t * t / (24 * d), fluid.centroid.Z, 1e-10);
    EXPECT_NEAR(0, fluid.centroid.X, 1e-10);
    EXPECT_NEAR(kTankLength * std::pow(b / std::cos(deg * kDeg), 3) / 12,
                fluid.i_t, 1e-9);
    EXPECT_NEAR(4, fluid.volume, 0);
  }
}

// Heeled far, the half-full box's surface meets its top and its bottom: the
// fluid is the quadrilateral of the section on the low side of the line
// through the centre at the heel.
TEST(TankTest, SurfaceMeetingTopAndBottomKeepsTheFluidsSection) {
  const Tank tank = HalfFullBoxTank();
  for (double deg : {60.0, 90.0, 120.0}) {
    SCOPED_TRACE(deg);
    const double phi = deg * kDeg;
    // The line z - 1/2 = y tan φ meets z = 0 and z = 1 at ∓c.
    const double c = 0.5 / std::tan(phi);
    const double ys[4] = {-c, 1, 1, c}, zs[4] = {0, 0, 1, 1};
    double area = 0, cy = 0, cz = 0;
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      const double cross = ys[i] * zs[j] - ys[j] * zs[i];
      area += cross / 2;
      cy += (ys[i] + ys[j]) * cross / 6;
      cz += (zs[i] + zs[j]) * cross / 6;
    }
    const FluidSurface fluid = tank.Settle(phi, 0);
    EXPECT_NEAR(1, area, 1e-12);
    EXPECT_NEAR(cy / area, fluid.centroid.Y, 1e-10);
    EXPECT_NEAR(cz / area, fluid.centroid.Z, 1e-10);
    const double width = kTankHeight / std::sin(phi);
    EXPECT_NEAR(kTankLength * width * width * width / 12, fluid.i_t, 1e-9);
  }
}

TEST(TankTest, FullAndEmptyTanksHaveNoFreeSurface) {
  struct Case {
    double volume;
    bool full;
    bool empty;
  };
  const Case kCases[] = {{8, true, false}, {0, false, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.volume);
    const Tank tank("T", BoxTank(), 850, c.volume, ShipAxes());
    for (double deg : {0.0, 30.0, 80.0}) {
      const FluidSurface fluid = tank.Settle(deg * kDeg, 2 * kDeg);
      EXPECT_EQ(c.full, fluid.full);
      EXPECT_EQ(c.empty, fluid.empty);
      EXPECT_EQ(0, fluid.i_t);
      EXPECT_EQ(0, fluid.i_l);
      if (c.full) {
        EXPECT_NEAR(0.5, fluid.centroid.Z, 1e-12);
      }
    }
  }
}

TEST(TankTest, SoundingGivesTheVolumeUnderALevelSurface) {
  const std::shared_ptr<const TriangleSource> box = BoxTank(0.3);
  EXPECT_NEAR(8 * 0.25, Tank::VolumeAtSounding(*box, ShipAxes(), 0.25), 1e-12);
  EXPECT_NEAR(8, Tank::VolumeAtSounding(*box, ShipAxes(), 5), 1e-12);
}

TEST(TankTest, RefusesFluidThatDoesNotFit) {
  try {
    Tank("Fuel", BoxTank(), 850, 9, ShipAxes());
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kBadInput, e.kind());
    EXPECT_EQ("Tank 'Fuel': 9 m^3 of fluid does not fit its capacity of 8 m^3.",
              std::string(e.what()));
  }
}

// The box barge floating at 1 m with a half-full box tank inside, the
// hull lightened by the fluid's mass, and G at `kg` on the middle line.
LoadedModel BargeWithTank(double kg, double tank_density = 1000) {
  FloatingModel hull = BoxBarge::Model({0, 0, kg});
  std::vector<Tank> tanks;
  tanks.emplace_back("Water", BoxTank(0.2), tank_density, 4, ShipAxes());
  hull.Bodies[0].Mass -= tanks[0].Mass();
  // G of the lightship such that the loaded G is at kg.
  const double fluid_z = 0.2 + 0.25;
  hull.MassCenter.Z =
      (BoxBarge::kMass * kg - tanks[0].Mass() * fluid_z) / hull.Bodies[0].Mass;
  return LoadedModel(std::move(hull), {}, std::move(tanks));
}

TEST(LoadedModelTest, FixedWeightMovesGByItsMoment) {
  FloatingModel hull = BoxBarge::Model({0, 0, 1.5});
  const double light = hull.Bodies[0].Mass;
  const LoadedModel loaded(std::move(hull), {{"Crew", 3000, {1, 1.5, 2.5}}},
                           {});
  const Vector3 g = loaded.MassCenterAt(0.3, 0.01);
  const double m = light + 3000;
  EXPECT_NEAR(3000 * 1 / m, g.X, 1e-12);
  EXPECT_NEAR(3000 * 1.5 / m, g.Y, 1e-12);
  EXPECT_NEAR((light * 1.5 + 3000 * 2.5) / m, g.Z, 1e-12);
  EXPECT_DOUBLE_EQ(m, loaded.Mass());
  EXPECT_DOUBLE_EQ(3000, loaded.Deadweight());
}

// A weight off the middle line heels the wall-sided box until
// GZ(φ) = sin φ (GM + BM tan² φ / 2) meets its lever y_w m / Δ cos φ.
TEST(LoadedModelTest, WeightOffTheMiddleLineHeelsAsTheWallSidedFormula) {
  const double kg = 1.2, m = 2000, y = 1.5;
  FloatingModel hull = BoxBarge::Model({0, 0, kg});
  hull.Bodies[0].Mass -= m;
  hull.MassCenter.Z = (BoxBarge::kMass * kg - m * kg) / hull.Bodies[0].Mass;
  const LoadedModel loaded(std::move(hull), {{"Stores", m, {0, y, kg}}}, {});
  const EquilibriumResult e = SolveLoadedEquilibrium(
      loaded, EquilibriumRequest::Free(), FreeSurfaceMethod::kExact);
  const double t = BoxBarge::kDraft;
  const double bm = BoxBarge::kBeam * BoxBarge::kBeam / (12 * t);
  const double gm = t / 2 + bm - kg;
  const double lever = y * m / BoxBarge::kMass;
  const double tan_phi = std::tan(e.Heel);
  EXPECT_GT(e.Heel, 0);
  EXPECT_NEAR(lever, tan_phi * (gm + bm * tan_phi * tan_phi / 2), 1e-9);
}

TEST(LoadedModelTest, StiffnessLosesTheFreeSurface) {
  const double kg = 1.2;
  const LoadedModel loaded = BargeWithTank(kg);
  for (FreeSurfaceMethod method :
       {FreeSurfaceMethod::kExact, FreeSurfaceMethod::kCorrection}) {
    const EquilibriumResult e =
        SolveLoadedEquilibrium(loaded, EquilibriumRequest::Free(), method);
    const double t = BoxBarge::kDraft;
    const double gm_t =
        t / 2 + BoxBarge::kBeam * BoxBarge::kBeam / (12 * t) - kg;
    const double gm_l =
        t / 2 + BoxBarge::kLength * BoxBarge::kLength / (12 * t) - kg;
    const double rho_g = 1000 * kStandardGravity;
    const double weight = BoxBarge::kMass * kStandardGravity;
    EXPECT_NEAR(0, e.Heel, 1e-12);
    EXPECT_NEAR(weight * gm_t - rho_g * kTankLength * 8 / 12, e.Stiffness[3][3],
                1e-6 * weight);
    EXPECT_NEAR(weight * gm_l - rho_g * kTankBreadth * 64 / 12,
                e.Stiffness[4][4], 1e-6 * weight);
  }
  EXPECT_NEAR(1000 * kTankLength * 8 / 12 / BoxBarge::kMass,
              loaded.FreeSurfaceCorrection(), 1e-12);
}

// Heeled, the exact curve's slope at upright is GM less the correction,
// and at small angles the two methods agree; at larger angles the exact
// lever holds the wedge's shift: GZ_solid - (m_f / Δ)(y_f cos φ + z_f sin
// φ) with the closed-form wedge.
TEST(LoadedStabilityTest, CurveBothWaysAgainstTheWedge) {
  const double kg = 1.2;
  const LoadedModel loaded = BargeWithTank(kg);
  StabilityOptions options;
  options.HeelsDeg = {0, 2, 5, 10, 15, 20};
  const LoadedStability exact =
      SolveLoadedStability(loaded, options, FreeSurfaceMethod::kExact, {});
  const LoadedStability corrected =
      SolveLoadedStability(loaded, options, FreeSurfaceMethod::kCorrection, {});
  const double t = BoxBarge::kDraft;
  const double bm = BoxBarge::kBeam * BoxBarge::kBeam / (12 * t);
  const double gm = t / 2 + bm - kg;
  const double fsc = loaded.FreeSurfaceCorrection();
  ASSERT_TRUE(exact.result.Starboard && corrected.result.Starboard);
  EXPECT_NEAR(gm - fsc, exact.result.Starboard->InitialGM, 1e-4);
  EXPECT_NEAR(gm - fsc, corrected.result.Starboard->InitialGM, 1e-4);
  const double share = loaded.Tanks()[0].Mass() / BoxBarge::kMass;
  for (const HeeledPosition& p : exact.result.Points) {
    if (p.HeelDeg < 0 || p.HeelDeg > 20) continue;
    SCOPED_TRACE(p.HeelDeg);
    const double phi = p.HeelDeg * kDeg, tan_phi = std::tan(phi);
    const double solid = std::sin(phi) * (gm + bm * tan_phi * tan_phi / 2);
    // The wedge's shift from upright, across and up.
    const double dy = 4 * tan_phi / 6, dz = 4 * tan_phi * tan_phi / 12;
    EXPECT_NEAR(solid - share * (dy * std::cos(phi) + dz * std::sin(phi)), p.GZ,
                1e-9);
  }
  for (const HeeledPosition& p : corrected.result.Points) {
    if (p.HeelDeg < 0 || p.HeelDeg > 20) continue;
    const double phi = p.HeelDeg * kDeg, tan_phi = std::tan(phi);
    EXPECT_NEAR(std::sin(phi) * (gm - fsc + bm * tan_phi * tan_phi / 2), p.GZ,
                1e-9);
  }
}

// A full tank's fluid and an empty one move nothing: the curve is the one
// of the same mass fixed at the tank's centroid, both ways.
TEST(LoadedStabilityTest, FullAndEmptyTanksHeelAsFixedWeights) {
  StabilityOptions options;
  options.HeelsDeg = {0, 10, 30, 60, 90};
  for (FreeSurfaceMethod method :
       {FreeSurfaceMethod::kExact, FreeSurfaceMethod::kCorrection}) {
    FloatingModel hull = BoxBarge::Model({0, 0, 1.2});
    hull.Bodies[0].Mass -= 8000;
    hull.MassCenter.Z =
        (BoxBarge::kMass * 1.2 - 8000 * 0.7) / hull.Bodies[0].Mass;
    std::vector<Tank> tanks;
    tanks.emplace_back("Full", BoxTank(0.2), 1000, 8, ShipAxes());
    tanks.emplace_back("Empty", BoxTank(1.5), 1000, 0, ShipAxes());
    const LoadedModel with_tanks(hull, {}, std::move(tanks));
    const LoadedModel with_weight(hull, {{"Fluid", 8000, {0, 0, 0.7}}}, {});
    EXPECT_EQ(0, with_tanks.FreeSurfaceCorrection());
    const LoadedStability a =
        SolveLoadedStability(with_tanks, options, method, {});
    const LoadedStability b =
        SolveLoadedStability(with_weight, options, method, {});
    ASSERT_EQ(a.result.Points.size(), b.result.Points.size());
    for (size_t k = 0; k < a.result.Points.size(); ++k) {
      SCOPED_TRACE(a.result.Points[k].HeelDeg);
      EXPECT_NEAR(b.result.Points[k].GZ, a.result.Points[k].GZ, 1e-12);
    }
  }
}

// The wall-sided box heels about its middle line at the waterline: a point
// at height z, y off the middle line, reaches the water at tan φ = (z - T)
// / y, while neither the deck nor the bilge leaves the water.
TEST(LoadedStabilityTest, DownfloodingPointFloodsAtTheHandWorkedAngle) {
  FloatingModel hull = BoxBarge::Model({0, 0, 1.2});
  const LoadedModel loaded(std::move(hull), {}, {});
  StabilityOptions options;
  options.HeelsDeg = {-30, -20, -10, 0, 10, 20, 30};
  const std::vector<DownfloodingPoint> points = {{"Vent", {3, 2, 1.8}},
                                                 {"Hatch", {-2, -1.5, 1.6}}};
  const LoadedStability s =
      SolveLoadedStability(loaded, options, FreeSurfaceMethod::kExact, points);
  ASSERT_TRUE(s.starboard_flooding_deg && s.port_flooding_deg);
  EXPECT_NEAR(std::atan(0.8 / 2) / kDeg, *s.starboard_flooding_deg, 0.01);
  EXPECT_EQ("Vent", s.starboard_flooding_point);
  EXPECT_NEAR(std::atan(0.6 / 1.5) / kDeg, *s.port_flooding_deg, 0.01);
  EXPECT_EQ("Hatch", s.port_flooding_point);
  EXPECT_NEAR(*s.starboard_flooding_deg, s.result.Starboard->AreaLimitDeg,
              1e-12);
}

TEST(LoadedStabilityTest, RefusesAPointUnderWaterUpright) {
  const LoadedModel loaded(BoxBarge::Model({0, 0, 1.2}), {}, {});
  StabilityOptions options;
  options.HeelsDeg = {0, 10};
  try {
    SolveLoadedStability(loaded, options, FreeSurfaceMethod::kExact,
                         {{"Sea chest", {0, 0, 0.5}}});
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kBadInput, e.kind());
    EXPECT_EQ(
        "Downflooding point 'Sea chest' lies under the water before the "
        "assembly heels.",
        std::string(e.what()));
  }
}

}  // namespace
}  // namespace tarvenholm
