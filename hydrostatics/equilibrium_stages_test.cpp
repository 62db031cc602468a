#include "hydrostatics/equilibrium_stages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "hydrostatics/neutral.h"
#include "hydrostatics/testing/floating_fixtures.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace detail {
namespace {

using testing::BoxBarge;
using Stage = SolveState::Stage;

constexpr double kL = BoxBarge::kLength, kB = BoxBarge::kBeam,
                 kT = BoxBarge::kDraft;

// The batch with its integrals, evaluated over the whole geometry.
Batch Evaluated(const CheckedModel& model, Batch batch) {
  PlaneEvaluator evaluator(model.Sources());
  model.Evaluate(evaluator, batch);
  return batch;
}

// A state of `request` at `at` with the integrals there known, as the
// Newton stage holds it.
SolveState KnownAt(const CheckedModel& model, const EquilibriumRequest& request,
                   const Position& at) {
  SolveState s = StartRequest(model, request, std::nullopt);
  s.at = at;
  s.stage = Stage::kNewton;
  s.known = false;
  Batch batch;
  PlanNewton(model, s, batch);
  TakeNewton(model, s, Evaluated(model, batch));
  EXPECT_TRUE(s.known);
  return s;
}

// G on the middle plane at `kg` above the bottom, GM_T = T/2 + B²/12T - KG.
double UprightGm(double kg) { return kT / 2 + kB * kB / (12 * kT) - kg; }

// A sphere of half the water's density, its mesh symmetric about its
// equator: it floats with the equator on the water, `center` high.
FloatingModel HalfDenseSphere(const Vector3& center) {
  FloatingModel model;
  model.Bodies = {
      testing::MeshBody("Buoy", 0, testing::MakeUvSphere(center, 0.8, 48, 24))};
  PlaneEvaluator whole({model.Bodies[0].Geometry.get()});
  model.Bodies[0].Mass =
      model.WaterDensity * whole.Evaluate(WaterPlane::Level(10)).Volume / 2;
  model.MassCenter = center;
  return model;
}

TEST(EquilibriumStagesTest, BracketHoldsTheSinkage) {
  // Heeled within its walls, the box barge still displaces L B T when its
  // middle plane meets the water a draft above the bottom: the plane's
  // height along its normal is then T cos φ. The sphere's waterplane
  // changes with the height, so Newton's estimate is not exact there.
  struct Case {
    const char* name;
    FloatingModel floating;
    EquilibriumRequest request;
    double root;
    Stage next;
    double tolerance;  // of the height the bracket hands on
  };
  const Case kCases[] = {
      {"level", BoxBarge::Model({0, 0, 1.5}), EquilibriumRequest::Level(), kT,
       Stage::kFinal, kEquilibriumTolerance},
      {"heel and trim held",
       BoxBarge::Model({0, 0, 1.5}),
       {0.3, 0.0, std::nullopt},
       kT * std::cos(0.3),
       Stage::kFinal,
       kEquilibriumTolerance},
      {"free, Newton steps follow", BoxBarge::Model({0, 0, 1.5}),
       EquilibriumRequest::Free(), kT, Stage::kNewton, 1e-4 * kL},
      {"sphere", HalfDenseSphere({1, -2, 0.5}), EquilibriumRequest::Level(),
       0.5, Stage::kFinal, kEquilibriumTolerance},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CheckedModel model(c.floating);
    SolveState s = StartRequest(model, c.request, std::nullopt);
    ASSERT_EQ(Stage::kStart, s.stage);
    Batch batch;
    PlanStart(model, s, batch);
    TakeStart(model, s, Evaluated(model, batch));
    ASSERT_EQ(Stage::kBracket, s.stage);
    int steps = 0;
    while (s.stage == Stage::kBracket) {
      SCOPED_TRACE(steps);
      ASSERT_LT(++steps, 50);
      EXPECT_LT(s.a, c.root);
      EXPECT_GE(s.b, c.root);
      EXPECT_LT(s.fa, 0);
      EXPECT_GT(s.fb, 0);
      const double width = s.b - s.a;
      s.slots.clear();
      batch = Batch();
      PlanBracketStep(s, batch);
      const double c_height = batch.positions[0].height;
      EXPECT_GT(c_height, s.a);
      EXPECT_LT(c_height, s.b);
      TakeBracketStep(model, s, Evaluated(model, batch));
      EXPECT_LT(s.b - s.a, width);
    }
    EXPECT_EQ(c.next, s.stage);
    EXPECT_NEAR(c.root, s.at.height, c.tolerance);
    // False position and Newton's estimate pin the sinkage in a few
    // passes, where halving the bracket would take some thirty.
    EXPECT_LE(steps, 3);
  }
}

TEST(EquilibriumStagesTest, StartRefusesABodyThatSinksAndStopsAtAJump) {
  {
    SCOPED_TRACE("sinks");
    FloatingModel heavy = BoxBarge::Model({0, 0, 1.5});
    heavy.Bodies[0].Mass = 4 * BoxBarge::kMass;
    const CheckedModel model(heavy);
    SolveState s = StartRequest(model, {}, std::nullopt);
    Batch batch;
    PlanStart(model, s, batch);
    try {
      TakeStart(model, s, Evaluated(model, batch));
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_STREQ(
          "The assembly sinks: its mass of 164000 kg is more than the 123000 "
          "kg of water its whole volume of 120 cubic meters displaces.",
          e.what());
    }
  }
  {
    SCOPED_TRACE("inside the jump of two point bodies at one height");
    FloatingModel points;
    points.Bodies = {testing::PointBody("A", 500, 1, {0, 0, 2}),
                     testing::PointBody("B", 500, 1, {3, 0, 2}),
                     testing::PointBody("C", 0, 1, {0, 0, 5})};
    points.MassCenter = {1.5, 0, 2};
    const CheckedModel model(points);
    SolveState s =
        StartRequest(model, EquilibriumRequest::Level(), std::nullopt);
    Batch batch;
    PlanStart(model, s, batch);
    // The whole volume and one plane at each distinct height.
    EXPECT_EQ((std::vector<double>{2, 5}), s.jump_heights);
    EXPECT_EQ(3u, s.slots.size());
    TakeStart(model, s, Evaluated(model, batch));
    EXPECT_EQ(Stage::kFinal, s.stage);
    EXPECT_TRUE(s.at_jump);
    EXPECT_EQ(2, s.at.height);
    EXPECT_EQ((std::vector<size_t>{0, 1}), s.jump_bodies);
  }
}

TEST(EquilibriumStagesTest, NewtonStepFromAKnownHeelReducesTheResidual) {
  // G 5 cm to starboard: the barge heels to starboard, by less than the
  // linear estimate offset / GM.
  const double kg = 1.5, offset = 0.05;
  const FloatingModel barge = BoxBarge::Model({0, offset, kg});
  const CheckedModel model(barge);
  for (double heel : {0.0, 0.3, -0.2}) {
    SCOPED_TRACE(heel);
    SolveState s = KnownAt(model, EquilibriumRequest::Free(),
                           {heel, 0, kT * std::cos(heel)});
    const Position step = NewtonStep(model, s);
    const double target = heel + step.heel;
    EXPECT_GT(target, 0);
    EXPECT_LT(target, offset / UprightGm(kg) * 1.2);
    EXPECT_NEAR(0, step.trim, 1e-9);
    // Each pass of the line search takes a point with a smaller merit,
    // until the step is below the tolerance and the position converges.
    double merit = Merit(model, s, s.current);
    int passes = 0;
    while (s.stage == Stage::kNewton) {
      ASSERT_LT(++passes, 20);
      s.slots.clear();
      Batch batch;
      PlanNewton(model, s, batch);
      if (s.stage != Stage::kNewton) break;
      TakeNewton(model, s, Evaluated(model, batch));
      const double now = Merit(model, s, s.current);
      EXPECT_LE(now, merit);
      // Near the solution quadratically, as Newton's method goes with the
      // right Jacobian, until the merit reaches the rounding of the sums.
      if (merit < 1e-3 && now > 1e-28) {
        EXPECT_LE(now, 10 * merit * merit);
      }
      merit = now;
    }
    EXPECT_EQ(Stage::kFinal, s.stage);
    EXPECT_LT(merit, 1e-16);
    const std::array<double, 3> f = Residuals(model, s.current);
    EXPECT_NEAR(0, f[0], 1e-6 * BoxBarge::kMass);
    EXPECT_NEAR(0, f[1], 1e-6 * BoxBarge::kMass);
    EXPECT_NEAR(0, f[2], 1e-6 * BoxBarge::kMass);
  }
}

// The faceting bound of a mesh read in slices on several threads, each
// slice's bound merged in turn, is the bound of the mesh read whole: the
// edges a slice saw once pair with the other slices'.
TEST(EquilibriumStagesTest, FacetingBoundOfSlicesMergedIsTheWholeMesh) {
  // Two facets turning by about 6° across their shared edge, one a slice.
  const TriangleList hinge = {{{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}},
                              {{1, 0, 0}, {0, 0, 0}, {0.5, -1, 0.1}}};
  const TriangleList sphere = testing::MakeUvSphere({1, -2, 0.5}, 0.8, 48, 24);
  struct Case {
    const char* name;
    const TriangleList* mesh;
    size_t parts;  // triangle k goes to slice k % parts
  };
  const Case kCases[] = {
      {"hinge", &hinge, 2}, {"sphere", &sphere, 2}, {"sphere", &sphere, 7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.parts));
    FacetingBound whole;
    for (const Triangle& t : *c.mesh) whole.Add(t);
    EXPECT_GT(whole.Gm(1), 1e-3);
    std::vector<FacetingBound> slices(c.parts);
    for (size_t k = 0; k < c.mesh->size(); ++k)
      slices[k % c.parts].Add((*c.mesh)[k]);
    FacetingBound merged;
    for (const FacetingBound& slice : slices) merged.Merge(slice);
    EXPECT_EQ(whole.Gm(1), merged.Gm(1));
  }
}

TEST(EquilibriumStagesTest, StiffnessTellsStableFromUnstableInTheFreeAngles) {
  // Upright at the draft, the roll stiffness over g is ρ ∇ GM_T: within
  // the GM faceting can produce it counts as neutral, so stable. The
  // barge's flat facets produce none: the bound is the rounding's.
  const double neutral_kg = kT / 2 + kB * kB / (12 * kT);
  const FloatingModel plain = BoxBarge::Model({0, 0, 1.5});
  const double bound = CheckedModel(plain).NeutralGm();
  EXPECT_NEAR(1e-9 * kL, bound, 1e-15);
  struct Case {
    const char* name;
    double kg;
    EquilibriumRequest request;
    bool stable;
  };
  const Case kCases[] = {
      {"positive GM", 1.5, EquilibriumRequest::Free(), true},
      {"negative GM", 1.9, EquilibriumRequest::Free(), false},
      {"GM a little below 0, neutral", neutral_kg + 0.5 * bound,
       EquilibriumRequest::Free(), true},
      {"GM below the neutral bound", neutral_kg + 2 * bound,
       EquilibriumRequest::Free(), false},
      {"negative GM with the heel held", 1.9, EquilibriumRequest::AtHeel(0),
       true},
      {"heave alone", 1.9, EquilibriumRequest::Level(), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FloatingModel barge = BoxBarge::Model({0, 0, c.kg});
    const CheckedModel model(barge);
    const SolveState s = KnownAt(model, c.request, {0, 0, kT});
    const Matrix34 k = Stiffness3(model, s);
    EXPECT_NEAR(BoxBarge::kMass * UprightGm(c.kg), k[1][1], 1e-6);
    EXPECT_EQ(c.stable, StableInFreeDegrees(model, s));
  }
}

TEST(EquilibriumStagesTest, RestartFromAnUnstableUprightPicksTheStableLoll) {
  // G so high that upright, an equilibrium, is unstable: the solve keeps
  // it and starts again from the next heel, which leads to the loll. The
  // start takes Newton steps at once, G as high above the water as it was
  // upright.
  const double kg = 1.9;
  const double bm = kB * kB / (12 * kT);
  const double loll = std::atan(std::sqrt(-2 * UprightGm(kg) / bm));
  const FloatingModel barge = BoxBarge::Model({0, 0, kg});
  const CheckedModel model(barge);
  std::vector<SolveState> solves = {
      KnownAt(model, EquilibriumRequest::Free(), {0, 0, kT})};
  SolveState& s = solves[0];
  Batch batch;
  Converged(model, s, &batch);
  ASSERT_TRUE(s.unstable);
  EXPECT_EQ(0, s.unstable->heel);
  EXPECT_EQ(kT, s.unstable->height);
  EXPECT_EQ(Stage::kNewton, s.stage);
  EXPECT_EQ(1u, s.start);
  EXPECT_EQ(kHeelStarts[1], s.at.heel);
  const WaterPlane plane = model.Plane(s.at);
  EXPECT_NEAR(kg - kT, Dot(plane.N, barge.MassCenter) - s.at.height, 1e-12);
  EXPECT_FALSE(s.slots.empty());  // the new start planned at once

  Evaluators evaluators(model);
  TakePass(model, solves, Evaluated(model, batch));
  for (int pass = 0; s.stage != Stage::kDone; ++pass) {
    ASSERT_LT(pass, 100);
    batch = Batch();
    const PassPlan plan = PlanPass(model, solves, batch);
    model.Evaluate(evaluators.For(solves, batch, plan), batch);
    TakePass(model, solves, batch);
  }
  EXPECT_NEAR(loll, s.result.Heel, 1e-9);
  EXPECT_GT(s.result.Stiffness[3][3], 0);
}

TEST(EquilibriumStagesTest, RestartsRunOutAtTheFirstEquilibriumOrAnError) {
  const FloatingModel barge = BoxBarge::Model({0, 0, 1.9});
  const CheckedModel model(barge);
  {
    SCOPED_TRACE("an unstable equilibrium was found");
    SolveState s = StartRequest(model, {}, std::nullopt);
    s.start = std::size(kHeelStarts) * std::size(kTrimStarts) - 1;
    s.unstable = Position{0, 0, kT};
    s.at = {kHeelStarts[std::size(kHeelStarts) - 1],
            kTrimStarts[std::size(kTrimStarts) - 1], 0.5};
    Batch batch;
    Restart(model, s, &batch);
    EXPECT_EQ(Stage::kFinal, s.stage);
    EXPECT_EQ(0, s.at.heel);
    EXPECT_EQ(kT, s.at.height);
    EXPECT_EQ(3u, s.slots.size());  // there, just below and just above
  }
  struct Case {
    const char* name;
    EquilibriumRequest request;
    size_t starts;
    const char* message;
  };
  const Case kCases[] = {
      {"both free",
       {},
       std::size(kHeelStarts) * std::size(kTrimStarts),
       "The free equilibrium did not converge from any of 90 starting "
       "positions."},
      // With one angle free its lever is bracketed instead.
      {"trim held",
       {std::nullopt, 0.1, std::nullopt},
       std::size(kHeelStarts),
       nullptr},
      {"heel held", EquilibriumRequest::AtHeel(0.5), std::size(kTrimStarts),
       nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SolveState s = StartRequest(model, c.request, std::nullopt);
    s.start = c.starts - 1;
    try {
      Restart(model, s, nullptr);
      EXPECT_FALSE(c.message) << "no error";
      EXPECT_EQ(Stage::kBracketAngle, s.stage);
    } catch (const Error& e) {
      ASSERT_TRUE(c.message) << e.what();
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_STREQ(c.message, e.what());
    }
  }
}

TEST(EquilibriumStagesTest, BracketedLeverFindsTheHeelNewtonMisses) {
  // Two boxes side by side, held at a steep trim: the heel where B lies
  // under G across, from the lever over the whole turn.
  FloatingModel model;
  model.Bodies.push_back(
      testing::MeshBody("Long", 5000, testing::MakeBox({0, 0, 0}, {10, 1, 1})));
  model.Bodies.push_back(testing::MeshBody(
      "Flat", 3750, testing::MakeBox({0, 1, 0}, {10, 3.5, 0.3})));
  model.MassCenter = {5, (5000 * 0.5 + 3750 * 2.25) / 8750,
                      (5000 * 0.5 + 3750 * 0.15) / 8750};
  model.WaterDensity = 1025;
  for (double trim : {0.6, -1.0, 1.5}) {
    SCOPED_TRACE(trim);
    const EquilibriumRequest request{std::nullopt, trim, std::nullopt};
    const EquilibriumResult r = BracketFreeAngle(model, request);
    EXPECT_EQ(trim, r.Trim);
    EXPECT_NEAR(0, r.LeverStarboard, 1e-9);
    EXPECT_NEAR(8750 / 1025.0, r.Volume, 1e-9);
    // Stable: a little more heel and B lies to starboard of G, turning it
    // back, a little less and to port. (At a held trim the heel turns about
    // an axis out of the horizontal: the earth's roll stiffness K44 is no
    // test of it.)
    for (double more : {-0.01, 0.01}) {
      const EquilibriumResult near = SolveEquilibrium(
          model, EquilibriumRequest{r.Heel + more, trim, std::nullopt});
      EXPECT_GT(near.LeverStarboard * more, 0) << more;
    }
  }
}

TEST(EquilibriumStagesTest, WarmStartThatFailsStartsAgainWithoutTheGuess) {
  const FloatingModel barge = BoxBarge::Model({0, 0, 1.5});
  const CheckedModel model(barge);
  const EquilibriumStart guess{0.1, 0.4};
  SolveState s = StartRequest(model, EquilibriumRequest::AtHeel(0.2), guess);
  EXPECT_TRUE(s.warm);
  EXPECT_EQ(Stage::kNewton, s.stage);
  EXPECT_EQ(0.1, s.at.trim);
  s.unstable = s.at;
  Restart(model, s, nullptr);
  EXPECT_FALSE(s.warm);
  EXPECT_FALSE(s.unstable);
  EXPECT_EQ(Stage::kStart, s.stage);
  EXPECT_EQ(0u, s.start);
  EXPECT_EQ(0, s.at.trim);
  EXPECT_EQ(0.2, s.at.heel);
}

}  // namespace
}  // namespace detail
}  // namespace tarvenholm
