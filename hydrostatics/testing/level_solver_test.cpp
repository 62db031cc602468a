/*
 * Floats boxes, spheres, a prism and point bodies whose figures can be worked out by hand, and
 * holds the level solver to those figures. A test builds a FloatingModel in memory, then either
 * solves for the waterplane that balances the mass or asks for the figures at a given draft or
 * height. Boxes and the prism are compared to about one part in 1e9, while spheres compared with
 * smooth formulas get a wider margin for their facets. The last two tests check the kind and the
 * full text of the errors. Tests share no state, so each can run alone and in any order.
 */
#include "hydrostatics/testing/level_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "hydrostatics/submerged.h"
#include "hydrostatics/testing/floating_fixtures.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::EvaluateAtDraft;
using testing::EvaluateAtWaterplane;
using testing::FloatResult;
using testing::kWaterplaneTolerance;
using testing::MakeBox;
using testing::MakePrism;
using testing::MakeUvSphere;
using testing::MeshBody;
using testing::PointBody;
using testing::SolveFloating;

constexpr double kPi = 3.14159265358979323846;

// The margin is absolute, `relative` times `scale`, so an expected value of 0 can be checked too.
// `scale` must be positive and of the size of the terms that went into the figure: a GM that is a
// small difference of large terms is scaled by the BM, not by itself.
void ExpectClose(double expected, double actual, double scale,
                 double relative = 1e-9) {
  EXPECT_NEAR(expected, actual, relative * scale);
}

TEST(LevelSolverTest, BargeMatchesClosedForms) {
  struct Case {
    const char* name;
    Vector3 lo;
    Vector3 hi;
    double mass;
    double density;
    Vector3 mass_center;
  };
  // The last two boxes hold 4 m³, or 4100 kg of water. At 4099.5 kg the draft is 0.99988 of the 1
  // m depth, and at 41 kg it is 0.01 m, which puts the root close to either end of the solver's
  // bracket.
  const Case kCases[] = {
      {"barge on the origin",
       {0, -2, 0},
       {20, 2, 3},
       60000,
       1025,
       {10, 0, 1.2}},
      {"fresh water, placed off the origin",
       {-7, 1, -1.5},
       {5, 4, 0.5},
       9000,
       1000,
       {-1, 2.6, -0.8}},
      {"nearly awash", {0, 0, 0}, {4, 1, 1}, 4099.5, 1025, {2, 0.5, 0.5}},
      {"lightly loaded", {0, 0, 0}, {4, 1, 1}, 41, 1025, {2, 0.5, 0.1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FloatingModel input;
    input.Bodies.push_back(
        MeshBody("Barge", c.mass, MakeBox(c.lo, c.hi, 2, 3, 2)));
    input.MassCenter = c.mass_center;
    input.WaterDensity = c.density;
    const FloatResult r = SolveFloating(input);

    const double length = c.hi.X - c.lo.X;
    const double beam = c.hi.Y - c.lo.Y;
    // The draft follows from mass = density × length × beam × draft. For the first case that is
    // 60000 / (1025 × 20 × 4) = 0.7317 m.
    const double draft = c.mass / (c.density * length * beam);
    const double kb = draft / 2;
    const double kg = c.mass_center.Z - c.lo.Z;
    // A box has I = length × beam³ / 12 and V = length × beam × draft, so I / V reduces to beam² /
    // (12 × draft). The first case gives 16 / (12 × 0.7317) = 1.822 m, and GM = 0.366 + 1.822 -
    // 1.2 = 0.988 m.
    const double bm_t = beam * beam / (12 * draft);
    const double bm_l = length * length / (12 * draft);
    ExpectClose(draft, r.Draft, draft);
    ExpectClose(c.lo.Z + draft, r.WaterplaneZ, draft);
    EXPECT_EQ(c.lo.Z, r.KeelZ);
    ExpectClose(c.mass / c.density, r.SubmergedVolume, c.mass / c.density);
    ExpectClose(c.mass, r.Displacement, c.mass);
    EXPECT_EQ(c.mass, r.Mass);
    ExpectClose((c.lo.X + c.hi.X) / 2, r.CenterOfBuoyancy.X, length);
    ExpectClose((c.lo.Y + c.hi.Y) / 2, r.CenterOfBuoyancy.Y, length);
    ExpectClose(c.lo.Z + kb, r.CenterOfBuoyancy.Z, draft);
    ExpectClose((c.lo.X + c.hi.X) / 2 - c.mass_center.X, r.GToB.X, length);
    ExpectClose((c.lo.Y + c.hi.Y) / 2 - c.mass_center.Y, r.GToB.Y, length);
    EXPECT_EQ(0, r.GToB.Z);
    ExpectClose(length * beam, r.WaterplaneArea, length * beam);
    ExpectClose(kb, r.KB, draft);
    ExpectClose(kg, r.KG, draft);
    ExpectClose(bm_t, r.BMTransverse, bm_t);
    ExpectClose(bm_l, r.BMLongitudinal, bm_l);
    ExpectClose(kb + bm_t - kg, r.GMTransverse, bm_t);
    ExpectClose(kb + bm_l - kg, r.GMLongitudinal, bm_l);
    EXPECT_FALSE(r.AtPointBodyJump);
  }
}

// The box is 6 × 2 with its bottom at z = -1, so a draft of 0.5 puts the water at z = -0.5 and
// displaces 6 m³, or 6150 kg. The mass stays 1000 kg: nothing is balanced here, and the two
// figures must be reported separately.
TEST(LevelSolverTest, DraftGivenGivesTheFiguresThere) {
  FloatingModel input;
  input.Bodies.push_back(
      MeshBody("Barge", 1000, MakeBox({0, 0, -1}, {6, 2, 1})));
  input.MassCenter = {3, 1, -0.2};
  const FloatResult r = EvaluateAtDraft(input, 0.5);
  // Exact comparison holds because -1, 0.5 and their sum have exact binary values. A draft such as
  // 0.1 would need a margin.
  EXPECT_EQ(-0.5, r.WaterplaneZ);
  EXPECT_EQ(0.5, r.Draft);
  ExpectClose(6.0, r.SubmergedVolume, 6);
  ExpectClose(6150, r.Displacement, 6150);
  EXPECT_EQ(1000, r.Mass);
  ExpectClose(0.25, r.KB, 1);
  ExpectClose(0.8, r.KG, 1);
  ExpectClose(4.0 / 6, r.BMTransverse, 1);
  ExpectClose(0.25 + 4.0 / 6 - 0.8, r.GMTransverse, 1);

  // Draft 0.5 above the keel at -1 is this same plane, so both entry points must give identical
  // figures, with no margin allowed.
  const FloatResult same = EvaluateAtWaterplane(input, -0.5);
  EXPECT_EQ(r.SubmergedVolume, same.SubmergedVolume);
  EXPECT_EQ(r.GMLongitudinal, same.GMLongitudinal);
}

// A keel height in the model is K: the draft and the heights above K are
// measured from it, and the waterplane and volume do not move.
TEST(LevelSolverTest, ModelsKeelHeightIsK) {
  FloatingModel input;
  input.Bodies.push_back(
      MeshBody("Barge", 1000, MakeBox({0, 0, -1}, {6, 2, 1})));
  input.MassCenter = {3, 1, -0.2};
  const FloatResult lowest = SolveFloating(input);
  // The new K lies 0.25 m below the box's bottom at z = -1, so the draft, KB and KG each grow by
  // 0.25. GM is KB + BM - KG, where that shift cancels out.
  input.KeelHeight = -1.25;
  const FloatResult given = SolveFloating(input);
  EXPECT_EQ(-1, lowest.KeelZ);
  EXPECT_EQ(-1.25, given.KeelZ);
  // Equality without a margin requires that the keel height plays no part in finding the
  // waterplane.
  EXPECT_EQ(lowest.WaterplaneZ, given.WaterplaneZ);
  EXPECT_EQ(lowest.SubmergedVolume, given.SubmergedVolume);
  ExpectClose(lowest.Draft + 0.25, given.Draft, 1);
  ExpectClose(lowest.KB + 0.25, given.KB, 1);
  ExpectClose(lowest.KG + 0.25, given.KG, 1);
  ExpectClose(lowest.GMTransverse, given.GMTransverse, 1);
}

// A sphere of half the water's density floats with its centre on the
// waterline; the mesh is symmetric about its equator, so that holds for the
// polyhedron too, to the solver's tolerance.
TEST(LevelSolverTest, HalfDenseSphereFloatsAtItsCentre) {
  const Vector3 center{1, -2, 0.5};
  const TriangleList sphere = MakeUvSphere(center, 0.8, 48, 24);
  // A plane at z = 10 is far above the sphere's top at 1.3, so this is the volume of the whole
  // polyhedron. Taking it from the mesh, not from 4πr³/3, makes the mass below exactly half of
  // what the facets can displace.
  const double whole = ComputeSubmerged(sphere, 10).Volume;
  FloatingModel input;
  // The model keeps its default water density, so 1025 here has to agree with that default or the
  // waterline leaves the centre.
  input.Bodies.push_back(MeshBody("Buoy", 1025 * whole / 2, sphere));
  input.MassCenter = center;
  const FloatResult r = SolveFloating(input);
  EXPECT_NEAR(center.Z, r.WaterplaneZ, kWaterplaneTolerance);
  const SubmergedPart half = ComputeSubmerged(sphere, center.Z);
  ExpectClose(half.Centroid.Z, r.CenterOfBuoyancy.Z, 1);
  const WaterplaneSection section = ComputeWaterplane(sphere, center.Z);
  ExpectClose(section.Ixx / half.Volume, r.BMTransverse, 1);
  // For the smooth sphere B lies 3r/8 below the centre and BM = 3r/8, so
  // G at the centre gives GM = 0; the 48 × 24 facets change these figures
  // by well under 1 %.
  EXPECT_NEAR(center.Z - 0.3, r.CenterOfBuoyancy.Z, 0.003);
  EXPECT_NEAR(0.3, r.BMTransverse, 0.003);
  EXPECT_NEAR(0, r.GMTransverse, 0.003);
}

TEST(LevelSolverTest, SphereCapsMatchTheSmoothSphere) {
  const double radius = 1;
  const TriangleList sphere = MakeUvSphere({0, 0, 0}, radius, 128, 64);
  FloatingModel input;
  input.Bodies.push_back(MeshBody("Buoy", 100, sphere));
  // The facets lie inside the sphere: at 128 × 64 volumes come out about
  // 0.1 % small, section areas as much.
  const double kTessellation = 3e-3;
  // These drafts cover caps below the centre, the half sphere and a cap reaching above the centre.
  // The mass of 100 kg does not set the waterplane, since the draft is given.
  for (double h : {0.3, 0.7, 1.0, 1.6}) {
    SCOPED_TRACE(h);
    const FloatResult r = EvaluateAtDraft(input, h);
    // Closed forms for a cap of height h on a sphere centred at z = 0: its volume, the depth of
    // its centroid below the centre, and the squared radius of the water circle. At h = 1 they
    // give 2π/3 = 2.094 m³, 0.375 m and 1 m².
    const double volume = kPi * h * h * (3 * radius - h) / 3;
    const double centroid_depth =
        3 * (2 * radius - h) * (2 * radius - h) / (4 * (3 * radius - h));
    const double a2 = h * (2 * radius - h);
    EXPECT_NEAR(volume, r.SubmergedVolume, kTessellation * volume);
    EXPECT_NEAR(-centroid_depth, r.CenterOfBuoyancy.Z, kTessellation);
    EXPECT_NEAR(kPi * a2, r.WaterplaneArea, kTessellation * kPi * a2);
    // BM is πa⁴/4 over the volume, so facet errors in both enter it. The margin comes to about 0.8
    // % of the expected value.
    EXPECT_NEAR(kPi * a2 * a2 / 4 / volume, r.BMTransverse,
                2 * kTessellation * a2 * a2 / volume);
  }
}

TEST(LevelSolverTest, VerticalCylinderFloatsOnItsPolygon) {
  const int sides = 40;
  const double radius = 0.6;
  const TriangleList cylinder = MakePrism(0, 0, radius, sides, -2, 2);
  // Area and second moment are those of the regular 40-sided polygon, not of the circle, which is
  // why the tight margin can be used. The area is 1.1263 m² where the circle has 1.1310, and the
  // draft is 2000 / (1025 × 1.1263) = 1.732 m.
  const double a = 2 * kPi / sides;
  const double area = sides * radius * radius * std::sin(a) / 2;
  const double moment =
      sides * std::pow(radius, 4) * std::sin(a) * (2 + std::cos(a)) / 24;
  FloatingModel input;
  input.Bodies.push_back(MeshBody("Spar", 2000, cylinder));
  input.MassCenter = {0, 0, -1.5};
  const FloatResult r = SolveFloating(input);
  const double draft = 2000 / (1025 * area);
  ExpectClose(draft, r.Draft, draft);
  ExpectClose(moment / (area * draft), r.BMTransverse, 1);
  // A regular polygon has the same second moment about every axis through its centre, so both BMs
  // are equal.
  ExpectClose(moment / (area * draft), r.BMLongitudinal, 1);
  ExpectClose(draft / 2 + moment / (area * draft) - 0.5, r.GMTransverse, 1);
}

TEST(LevelSolverTest, TwoPontoonsGainTheParallelAxisTerm) {
  // Pontoons 12 long and 1 wide, their centre lines 4 apart.
  FloatingModel input;
  input.Bodies.push_back(
      MeshBody("Port", 6000, MakeBox({0, -2.5, 0}, {12, -1.5, 1.2})));
  input.Bodies.push_back(
      MeshBody("Starboard", 6000, MakeBox({0, 1.5, 0}, {12, 2.5, 1.2})));
  input.MassCenter = {6, 0, 2};
  const FloatResult r = SolveFloating(input);
  const double draft = 12000 / (1025 * 24.0);
  const double ixx = 2 * (12 * 1.0 / 12 + 12 * 4.0);
  const double iyy = 2 * (1 * 1728.0 / 12);
  ExpectClose(draft, r.Draft, draft);
  ExpectClose(ixx, r.WaterplaneIxx, ixx);
  ExpectClose(iyy, r.WaterplaneIyy, iyy);
  ExpectClose(ixx / (24 * draft), r.BMTransverse, ixx);
  ExpectClose(0, r.CenterOfFlotation.Y, 1);
}

TEST(LevelSolverTest, PointBodiesCountWhollyWetOrDry) {
  // A barge 10 × 2 from z = 0 to 1, a ballast bulb known only by its
  // centroid below it, and a mast above it.
  FloatingModel input;
  input.Bodies.push_back(
      MeshBody("Barge", 8000, MakeBox({0, -1, 0}, {10, 1, 1})));
  input.Bodies.push_back(PointBody("Bulb", 4000, 0.5, {5, 0, -0.6}));
  input.Bodies.push_back(PointBody("Mast", 300, 0.2, {5, 0, 6}));
  input.MassCenter = {5, 0, 0.1};
  const FloatResult r = SolveFloating(input);
  const double mass = 12300;
  // The mass needs 12300 / 1025 = 12 m³. The wet bulb supplies 0.5 of it and the dry mast nothing,
  // which leaves 11.5 m³ over 20 m², or 0.575 m.
  const double draft_from_bottom = (mass / 1025 - 0.5) / 20;
  ExpectClose(draft_from_bottom, r.WaterplaneZ, 1);
  // K is the lowest point of the meshes; the bulb has none.
  EXPECT_EQ(0, r.KeelZ);
  ExpectClose(mass, r.Displacement, mass);
  ExpectClose((20 * draft_from_bottom * draft_from_bottom / 2 + 0.5 * -0.6) /
                  (mass / 1025),
              r.CenterOfBuoyancy.Z, 1);
  EXPECT_EQ(std::vector<size_t>{1}, r.SubmergedPointBodies);
  EXPECT_EQ(std::vector<size_t>{2}, r.DryPointBodies);
  EXPECT_FALSE(r.AtPointBodyJump);
}

TEST(LevelSolverTest, MassInsideAPointBodysStepStopsAtTheStep) {
  // Below z = 0.3 the barge displaces at most 6 × 1025 kg; a point body
  // centred there adds 2 m³ at once.
  FloatingModel input;
  input.Bodies.push_back(
      MeshBody("Barge", 5000, MakeBox({0, 0, 0}, {10, 2, 1})));
  input.Bodies.push_back(PointBody("Tank", 2000, 2, {5, 1, 0.3}));
  input.MassCenter = {5, 1, 0.3};
  // The total of 7000 kg lies between the 6150 kg displaced just below z = 0.3 and the 8200 kg
  // displaced once the tank counts as wet.
  const FloatResult r = SolveFloating(input);
  EXPECT_TRUE(r.AtPointBodyJump);
  // The height must be the tank's own centroid height, not a root finder's approach to it, hence
  // the exact comparison.
  EXPECT_EQ(0.3, r.WaterplaneZ);
  EXPECT_EQ(std::vector<size_t>{1}, r.JumpBodies);
  EXPECT_EQ(std::vector<size_t>{1}, r.DryPointBodies);
  ExpectClose(6 * 1025, r.Displacement, 7000);

  // Just past the step, the body is wet and the float balances.
  input.Bodies[0].Mass = 7000;
  const FloatResult past = SolveFloating(input);
  EXPECT_FALSE(past.AtPointBodyJump);
  ExpectClose((9000.0 / 1025 - 2) / 20, past.WaterplaneZ, 1);
  EXPECT_EQ(std::vector<size_t>{1}, past.SubmergedPointBodies);
}

// The mass equals the water the whole box displaces, 8200 kg, so the root sits at the very top of
// the bracket. This is the heaviest load that must still float instead of being reported as
// sinking.
TEST(LevelSolverTest, MassOfTheWholeVolumeFloatsAwash) {
  FloatingModel input;
  input.Bodies.push_back(
      MeshBody("Box", 1025 * 8, MakeBox({0, 0, 0}, {2, 2, 2})));
  input.MassCenter = {1, 1, 1};
  const FloatResult r = SolveFloating(input);
  EXPECT_NEAR(2, r.WaterplaneZ, kWaterplaneTolerance);
  ExpectClose(8, r.SubmergedVolume, 8);
}

TEST(LevelSolverTest, RejectsWhatCannotFloat) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TriangleList box = MakeBox({0, 0, 0}, {2, 1, 1});
  auto model = [](std::vector<FloatingBody> bodies, const Vector3& g,
                  double density) {
    FloatingModel m;
    m.Bodies = std::move(bodies);
    m.MassCenter = g;
    m.WaterDensity = density;
    return m;
  };
  FloatingModel y_up = model({MeshBody("Hull", 10, box)}, {}, 1025);
  y_up.Axes.up = ShipAxes::Up::kY;
  FloatingModel keel_nan = model({MeshBody("Hull", 10, box)}, {}, 1025);
  keel_nan.KeelHeight = nan;
  struct Case {
    const char* name;
    FloatingModel input;
    const char* message;
  };
  // The model without bodies also has no mass, yet it must report the missing bodies, so that
  // check has to come before the one on the total mass.
  const Case kCases[] = {
      {"sinks", model({MeshBody("Hull", 3000, box)}, {1, 0.5, 0.5}, 1025),
       "The assembly sinks: its mass of 3000 kg is more than the 2050 kg of "
       "water its whole volume of 2 cubic meters displaces."},
      // Only just heavier than the water its volume displaces, the
      // point body above the hull's top counted in that volume.
      {"sinks by a hair",
       model({MeshBody("Hull", 2000.0000001, box),
              PointBody("Float", 100, 0.1, {1, 0, 3})},
             {1, 0.5, 0.5}, 1000),
       "The assembly sinks: its mass of 2100.0000001 kg is more than the "
       "2100 kg of water its whole volume of 2.1 cubic meters displaces."},
      {"no bodies", model({}, {}, 1025),
       "There is nothing to float: no bodies were measured."},
      {"no mass", model({MeshBody("Hull", 0, box)}, {}, 1025),
       "The total mass is 0 kg: only a positive mass can float."},
      {"negative density", model({MeshBody("Hull", 10, box)}, {}, -5),
       "The water density must be a positive number of kilograms per cubic "
       "meter, not -5."},
      {"vertex not a number",
       model({MeshBody("Hull", 10, {{{0, 0, 0}, {1, 0, nan}, {0, 1, 0}}})}, {},
             1025),
       "Body 'Hull' has a vertex that is not a finite point."},
      {"point body without a volume",
       model({PointBody("Ballast", 10, -1, {0, 0, 0})}, {}, 1025),
       "The volume of body 'Ballast' is not a finite number of at least 0."},
      {"up axis y", y_up,
       "The level solver floats along z: the up axis must be z."},
      {"keel height not a number", keel_nan,
       "The keel height must be a finite number of meters."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      SolveFloating(c.input);
      // ADD_FAILURE records the failure without throwing, so the catch below does not see it and
      // the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      // The whole text is compared, so the way numbers are printed is checked too: 2100.0000001 kg
      // must keep its last digit, or the message would show two equal figures.
      EXPECT_EQ(std::string(c.message), e.what());
    }
  }
}

TEST(LevelSolverTest, DraftThatLeavesNothingSubmergedIsAnError) {
  FloatingModel input;
  input.Bodies.push_back(MeshBody("Hull", 10, MakeBox({0, 0, -1}, {2, 1, 1})));
  try {
    // A draft of 0 puts the plane on the box's bottom face at z = -1. Touching the water there
    // displaces nothing and must count as an error.
    EvaluateAtDraft(input, 0);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kBadInput, e.kind());
    EXPECT_EQ(std::string("Nothing lies below the water at a draft of 0 m: "
                          "the lowest point of the bodies is at z = -1 m."),
              e.what());
  }
}

}  // namespace
}  // namespace tarvenholm
