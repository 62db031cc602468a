/*
 * Checks LoadCondition and SummaryOf on a box barge that carries a tank as one of its bodies.
 * BargeWithTankComponent builds the lightship and HalfFull the condition, naming the component to
 * fill. One test follows the tank from removed body to fluid, through equilibrium to the summary;
 * the other names a component that does not exist and checks the whole error message.
 */
#include "app/loading_condition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/error.h"
#include "hydrostatics/testing/floating_fixtures.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::BoxBarge;
using testing::MakeBox;
using testing::MeshBody;

// The box barge with a component "Tank-1", a box 4 × 2 × 1 m inside it
// weighing 500 kg: its mass and its mesh's buoyancy must both go when it
// becomes a tank.
FloatingAssembly BargeWithTankComponent() {
  FloatingAssembly assembly;
  assembly.model = BoxBarge::Model({0, 0, 1.2});
  assembly.model.WaterDensity = BoxBarge::kWaterDensity;
  FloatingBody tank =
      MeshBody("Tank-1", 500, MakeBox({-2, -1, 0.2}, {2, 1, 1.2}));
  // The middle of the box, z from 0.2 to 1.2 m. LoadCondition takes the component's moment off at
  // this point.
  tank.Centroid = {0, 0, 0.7};
  const double hull = assembly.model.Bodies[0].Mass;
  assembly.model.Bodies.push_back(tank);
  // The mass-weighted mean of hull and tank, so that taking the tank's 500 kg off again must bring
  // the centre back to the hull's 1.2 m.
  assembly.model.MassCenter = {0, 0, (hull * 1.2 + 500 * 0.7) / (hull + 500)};
  return assembly;
}

LoadingCondition HalfFull(const std::string& component) {
  LoadingCondition c;
  c.name = "Half";
  LoadingTank tank;
  tank.name = "Water";
  tank.component = component;
  tank.density_kg_m3 = 1000;
  tank.fill = LoadingTank::Fill::kFraction;
  tank.fill_value = 0.5;
  c.tanks.push_back(tank);
  // Off the middle in x only, so the barge trims but has no cause to heel.
  c.weights.push_back({"Crew", 800, {1, 0, 3}});
  return c;
}

TEST(LoadConditionTest, TankComponentCountsOnceAsFluid) {
  const FloatingAssembly lightship = BargeWithTankComponent();
  LoadingFile file;
  // Never opened: the path only serves to find tank meshes, and this tank is a component.
  file.path = "barge.loading.json";
  file.downflooding_points.push_back({"Vent", {0, 2, 2.5}});
  const FloatingAssembly loaded =
      LoadCondition(lightship, file, HalfFull("Tank-1"));
  ASSERT_TRUE(loaded.loaded);
  ASSERT_EQ("Tank-1", loaded.model.Bodies[1].Name);
  EXPECT_EQ(0, loaded.model.Bodies[1].Mass);
  EXPECT_EQ(0u, loaded.model.Bodies[1].Geometry->TriangleCount());
  EXPECT_EQ(BoxBarge::kMass, loaded.loaded->LightshipMass());
  EXPECT_NEAR(1.2, loaded.loaded->LightshipCenter().Z, 1e-12);
  // Half of the 8 m³ box at 1000 kg/m³ is 4000 kg of water, and the crew adds 800 kg.
  EXPECT_EQ(4000 + 800, loaded.loaded->Deadweight());
  // The hull alone displaces: the draft of the whole mass in the box.
  const EquilibriumResult e = SolveLoadedEquilibrium(
      *loaded.loaded, EquilibriumRequest::Free(), loaded.free_surface);
  const double mass = BoxBarge::kMass + 4800;
  EXPECT_NEAR(mass, e.Mass, 1e-9);
  EXPECT_NEAR(mass / BoxBarge::kWaterDensity, e.Volume, 1e-9);
  // Trimmed by the crew, the box's waterplane still passes its middle at
  // the level draft.
  const double draft =
      mass / BoxBarge::kWaterDensity / (BoxBarge::kLength * BoxBarge::kBeam);
  // The middle point lies at the level draft above the origin; along a normal tilted by the trim,
  // that height shrinks by the cosine.
  EXPECT_NEAR(draft * std::cos(e.Trim), Dot(e.Plane.N, e.Plane.Origin), 1e-9);
  const ConditionSummary summary = SummaryOf(loaded);
  ASSERT_EQ(2u, summary.items.size());
  EXPECT_EQ("tank", summary.items[1].kind);
  EXPECT_NEAR(0.5, *summary.items[1].fill, 1e-12);
  // The fluid's surface is 4 m long and 2 m wide, so i_t = 4 × 2³ / 12 m⁴, times 1000 kg/m³: about
  // 2666.7 kg·m.
  EXPECT_NEAR(1000 * 4 * 8 / 12.0, *summary.items[1].free_surface_moment, 1e-9);
  EXPECT_EQ(1u, summary.downflooding.size());
}

TEST(LoadConditionTest, NamesTheTankAndConditionOfAMissingComponent) {
  LoadingFile file;
  file.path = "l.json";
  try {
    LoadCondition(BargeWithTankComponent(), file, HalfFull("Tank-2"));
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kBadInput, e.kind());
    EXPECT_EQ(
        "Tank 'Water' in condition 'Half': the assembly has no measured "
        "component 'Tank-2'.",
        std::string(e.what()));
  }
}

}  // namespace
}  // namespace tarvenholm
