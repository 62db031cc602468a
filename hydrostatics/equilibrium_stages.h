// The stages of the equilibrium solver of equilibrium.h, one function each,
// declared so that a test can run one stage alone on a state it sets up.
// SolveEquilibria is these stages run in passes; nothing else calls them.
//
// Frames and units. Every point is in the body frame: the assembly's
// coordinates, metres. A position is a heel and a trim (radians, turning
// the body as floating_model.h says) and the height h of the waterplane
// along its unit normal N = WaterNormal(heel, trim): the plane is the set
// of body points p with N·p = h (metres), the water below it. A plane's own
// frame (WaterPlane) has its origin at the point of the plane nearest G, x
// along the ship and y across it, w up out of the water; PlaneIntegrals are
// taken in that frame, so they are the earth frame's about G's vertical.
// Masses are kilograms, volumes cubic metres. The residuals and the
// stiffness here are divided by g: kilograms for the net upward force, kg m
// for the moments, kg m per radian and kg per metre for their derivatives.
//
// Held and free. A request holds the angles it gives and leaves the others
// free; the height is free unless it gives a draft, which fixes the plane
// outright. The unknowns the solver moves are the height and the free
// angles; the residuals it drives to 0 are the net upward force and, for
// each free angle, the buoyancy's moment about G in that angle's plane.
//
// Passes. Every plane is evaluated in a batch: each stage's Plan function
// adds the positions it needs to a Batch and records their slots in the
// request's SolveState; one pass over the geometry evaluates the whole
// batch (every request's positions together); each stage's Take function
// then reads its slots' integrals and moves the state on. A request goes
// through these stages:
//
//   start    the whole volume and the volume at each point body's height:
//            whether the bodies sink, and whether the mass falls inside
//            the jump point bodies at one height make;
//   bracket  the sinkage at the start's angles, bracketed by the Illinois
//            false-position method, with Newton's estimate once it is near;
//   newton   guarded Newton steps on the free unknowns, each searched along
//            its line; a converged position is tested for stability in its
//            free degrees of freedom, and a start that stalls or ends
//            unstable restarts from another heel (or trim);
//   final    the position and just below and above it, from which the
//            result is assembled;
//   bracket angle  with one angle free and every start failed: that
//            angle's lever bracketed over its range, outside the passes
//            (BracketFreeAngle).

#ifndef TARVENHOLM_HYDROSTATICS_EQUILIBRIUM_STAGES_H_
#define TARVENHOLM_HYDROSTATICS_EQUILIBRIUM_STAGES_H_

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "hydrostatics/equilibrium.h"
#include "hydrostatics/floating_model.h"
#include "hydrostatics/plane_integrals.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {
namespace detail {

// Newton steps a start may take before the solve starts again elsewhere.
inline constexpr int kMaxSteps = 40;
// The largest change of an angle in one step (rad): the levers are far
// from linear over larger ones.
inline constexpr double kMaxTurn = 0.25;
// Where a free heel starts (rad), in turn, while the solve from upright and
// those before it fail to converge; and a free trim, over its whole range.
// With both free, every heel start is tried at each trim start in turn.
inline constexpr double kHeelStarts[] = {
    0, 0.5, -0.5, 1.0, -1.0, 1.6, -1.6, 2.4, -2.4, 3.14159265358979323846};
inline constexpr double kTrimStarts[] = {0,   0.2,  -0.2, 0.5, -0.5,
                                         1.0, -1.0, 1.4,  -1.4};
// The intervals a free angle's range is cut into when its lever is
// bracketed (BracketFreeAngle), and each bracket in every round after.
inline constexpr int kAngleGrid = 72;
// How many times one start may come to a point body's jump.
inline constexpr int kMaxJumpEntries = 8;
// The step lengths each line search tries, as fractions of the Newton
// step, in one pass.
inline constexpr double kTrialSteps[] = {1, 0.5, 0.2, 1.0 / 16};

// A position: the held or current heel and trim (rad) and the height of
// the plane along its normal (m; the plane is N·p = height, body frame).
struct Position {
  double heel = 0;
  double trim = 0;
  double height = 0;
};

// The point bodies the plane passes through, with the fraction of their
// volume counted below the water: the one unknown of the sinkage while the
// mass falls inside the jump they make. Several share one only where they
// lie at one height at the start; the plane then passes through their
// centre (volume-weighted), and a solve that does not keep them on it
// fails.
struct PartlyWet {
  std::vector<size_t> bodies;  // indices into FloatingModel::Bodies
  double fraction = 0;
};

// Positions to evaluate in one pass, with what the pass gives back.
struct Batch {
  std::vector<Position> positions;
  // Per position, the point body it holds partly wet, if any.
  std::vector<std::optional<PartlyWet>> partly_wet;
  // Below each position's plane, in its frame, point bodies included.
  std::vector<PlaneIntegrals> integrals;
  // The height each plane was evaluated at (its own, or one just above
  // the bodies for a plane far above them): the integrals' heights are
  // taken from there.
  std::vector<double> evaluated;

  // Returns the slot of the added position.
  size_t Add(const Position& p,
             const std::optional<PartlyWet>& wet = std::nullopt) {
    positions.push_back(p);
    partly_wet.push_back(wet);
    return positions.size() - 1;
  }
};

// The floating model, checked, with what every stage reads of it: the total
// mass, the box of the geometry (meshes and point bodies' centroids; G when
// there is neither), its size, the keel height and the sources with
// triangles. The model must outlive it.
class CheckedModel {
 public:
  // Raises kBadInput for no bodies, a water density that is not a positive
  // number, and a mass, volume, point, or keel height that is not finite.
  explicit CheckedModel(const FloatingModel& input);

  const FloatingModel& Input() const { return input_; }
  const ShipAxes& Axes() const { return input_.Axes; }
  double Mass() const { return mass_; }
  double Density() const { return input_.WaterDensity; }
  const Vector3& G() const { return input_.MassCenter; }
  // K's height along the up axis (m): the model's, or the lowest point of
  // the meshes (of the point bodies when there is no mesh; of G when there
  // is neither).
  double KeelHeight() const { return keel_; }
  // The largest extent of the box along x, y or z (m), at least 1e-9.
  double Length() const { return length_; }
  const std::vector<const TriangleSource*>& Sources() const { return sources_; }
  // Indices into the model's bodies of the point bodies.
  const std::vector<size_t>& Points() const { return points_; }
  // The largest GM the faceting of the meshes can produce (neutral.h), at
  // least a billionth of the size.
  double NeutralGm() const { return neutral_gm_; }
  const FloatingBody& Body(size_t i) const { return input_.Bodies[i]; }

  // The lowest and highest N·p (m) of the box's corners, for a unit `n`.
  std::pair<double, double> Span(const Vector3& n) const;

  // The plane of a position, its origin the point nearest G.
  WaterPlane Plane(const Position& at) const;

  // Evaluates every position of the batch in one pass through `evaluator`,
  // point bodies added (a partly wet one with its fraction). A plane above the
  // top of the bodies is evaluated just above the top and its heights moved, so
  // that a far plane keeps the precision of a near one.
  void Evaluate(PlaneEvaluator& evaluator, Batch& batch) const;

 private:
  const FloatingModel& input_;
  std::vector<const TriangleSource*> sources_;
  std::vector<size_t> points_;
  double mass_ = 0;
  Vector3 lo_{std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::infinity()};
  Vector3 hi_{-std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity()};
  double keel_ = 0;
  double length_ = 1;
  double neutral_gm_ = 0;
};

// Heave, roll and pitch, in that order: rows of the residuals and of the
// stiffness, columns of its unknowns (height, heel, trim).
using Matrix3 = std::array<std::array<double, 3>, 3>;
// Rows heave, roll and pitch; columns heave, roll, pitch and yaw.
using Matrix34 = std::array<std::array<double, 4>, 3>;

// One request on its way to a result.
struct SolveState {
  EquilibriumRequest request;
  // The current position: the held angles, and the free ones and the
  // height as far as the solve has come.
  Position at;
  enum class Stage { kStart, kBracket, kNewton, kFinal, kDone, kBracketAngle };
  Stage stage = Stage::kStart;
  // The start: the heights (m) of the point bodies' centroids along the
  // start's normal, sorted, each once; the volume is evaluated at each.
  std::vector<double> jump_heights;
  // The sinkage bracket, heights a < b (m) with f(a) < 0 <= f(b), f the
  // displacement minus the mass (kg), divided by 2 on the side that stays
  // twice in a row (Illinois); `kept` is -1 when a moved last, +1 when b
  // did; `slow` counts the steps in a row that did not halve the bracket.
  double a = 0, fa = 0, b = 0, fb = 0;
  int kept = 0, slow = 0;
  // The Newton estimate of the sinkage from the last point (its slope is
  // the waterplane area), while those steps keep halving; NaN otherwise.
  double newton = std::numeric_limits<double>::quiet_NaN();
  double newton_step = std::numeric_limits<double>::infinity();
  // Which start this is (an index into kHeelStarts, into kTrimStarts when
  // the heel is held, or heel start + trim start × the heel starts' count
  // when both are free), and whether it is a caller's guess.
  size_t start = 0;
  bool warm = false;
  // Whether the last Newton step was taken whole.
  bool full_steps = true;
  // Newton: whether `current` holds the integrals at `at`.
  bool known = false;
  // Newton at a point body's jump: the body the plane passes through, its
  // height following from the angles, and the fraction of its volume
  // below; the fraction stands in for the height among the unknowns.
  // `jump_entries` counts the times this start came to a jump.
  std::optional<PartlyWet> jump;
  int jump_entries = 0;
  // The first position reached that is an equilibrium but not a stable
  // one (with its jump, if at one), kept while other starts look for a
  // stable one.
  std::optional<Position> unstable;
  std::optional<PartlyWet> unstable_jump;
  PlaneIntegrals current;
  // The area (m²) that scales the sinkage in the merit: the waterplane's
  // at the start of the Newton steps, at least a thousandth of the span
  // squared.
  double merit_area = 1;
  // Newton steps of this start (bracket steps while bracketing).
  int steps = 0;
  // Set when the position is at a point body jump: the bodies there.
  bool at_jump = false;
  std::vector<size_t> jump_bodies;
  // Indices into the pass's batch of the positions this request asked for.
  std::vector<size_t> slots;
  EquilibriumResult result;
};

// The state of `request` before its first pass: at a given draft final at
// once, with a usable guess (`start`, held heel and no point bodies) at the
// guess ready for Newton steps, else at its first start. Raises kBadInput
// for angles or a draft that are not finite, and for a mass that is not
// positive when there is something to solve.
SolveState StartRequest(const CheckedModel& model,
                        const EquilibriumRequest& request,
                        const std::optional<EquilibriumStart>& start);

// Start: plans the whole volume (the plane just above the top) and the
// volume at each point body's height, along the start's normal, and sets
// the bracket's ends to the span of the bodies.
void PlanStart(const CheckedModel& model, SolveState& s, Batch& batch);
// Raises kBadInput when the bodies sink. Moves to final at a point body
// jump the mass falls inside, or when the whole volume balances the mass
// exactly; else to the bracket.
void TakeStart(const CheckedModel& model, SolveState& s, const Batch& batch);

// Bracket: plans the next height inside (a, b): Newton's estimate when it
// is inside, else the false-position point, else (after two slow steps, or
// outside) the middle.
void PlanBracketStep(SolveState& s, Batch& batch);
// Narrows the bracket to the planned height. Once the root is pinned
// (exact, Newton's estimate within the tolerance and inside the bracket,
// the bracket narrower than the tolerance, 400 steps, or no representable
// point between its ends) moves the height to the best estimate: to final
// when both angles are held, else to Newton steps. With an angle free
// "within the tolerance" is 1e-4 of the body's size, since Newton steps
// on every unknown follow.
void TakeBracketStep(const CheckedModel& model, SolveState& s,
                     const Batch& batch);

// The residuals divided by g at the integrals `s`: net upward force (kg)
// and the moments of buoyancy about G about the earth's along and across
// axes (kg m).
std::array<double, 3> Residuals(const CheckedModel& model,
                                const PlaneIntegrals& s);
// How far the current position of `s` is from an equilibrium at `i`: the
// squares of the volume's excess over the mass's (per the merit area, in
// metres) and, for each free angle, of the lever of B about G (per the
// mass's volume, in metres).
double Merit(const CheckedModel& model, const SolveState& s,
             const PlaneIntegrals& i);

// The Newton step (height m, heel and trim rad, held angles 0) from the
// state's current position and integrals: the stiffness times the motions
// a change of each unknown makes, solved for the residuals. Where that is
// singular (no waterplane to steer by), the height half the way to the
// top of the span when the volume must grow, to its bottom when it must
// shrink.
Position NewtonStep(const CheckedModel& model, const SolveState& s);
// At a point body's jump (`s.jump`): the Newton step of the free angles
// (rad) and of the body's wet fraction, the plane kept through its
// centroid: the fraction's column stands in for the height's, and each
// angle's takes in the rise of the plane that keeps it there. Absent when
// singular.
struct JumpStep {
  double heel = 0;
  double trim = 0;
  double fraction = 0;
};
std::optional<JumpStep> JumpNewtonStep(const CheckedModel& model,
                                       const SolveState& s);
// Whether the Newton step `step` from the state's position carries a point
// body across the plane while the mass falls inside the jump it makes there
// (estimated from the volume and waterplane here, the nearest such body);
// if so moves the state to that jump at the current angles, its integrals
// unknown. At most kMaxJumpEntries times a start.
bool EnterJump(const CheckedModel& model, SolveState& s, const Position& step);
// Newton: plans the current position when its integrals are not known;
// else takes the Newton step: converged when it is below a quarter of the
// tolerance (the height's, or the angles' times the size), a restart past
// kMaxSteps, a move to a jump the step crosses, else the line search along
// it. At a jump the steps are the jump's (PlanJumpNewton).
void PlanNewton(const CheckedModel& model, SolveState& s, Batch& batch);
// Newton at a jump: converged when the step is below a quarter of the
// tolerance (the fraction's volume per the merit area, or the angles'
// times the size); a restart past kMaxSteps or where singular; when the
// fraction would leave (0, 1), the height free again with the body dry
// on the plane or wet just above it; else the line search.
void PlanJumpNewton(const CheckedModel& model, SolveState& s, Batch& batch);
// The position `lambda` of `step` on from the state's: a free heel kept
// within a turn, a free trim within a quarter turn either way, held angles
// as held, the height within the span.
Position TrialPosition(const CheckedModel& model, const SolveState& s,
                       const Position& step, double lambda);
// Plans the trial points along `step` (at a jump, `fraction_step` the
// fraction's, each trial's height the plane through the body), cut to
// kMaxTurn first: every fraction of kTrialSteps, or the whole step alone
// with the heel held and the last step taken whole.
void PlanLineSearch(const CheckedModel& model, SolveState& s, Position step,
                    double fraction_step, Batch& batch);
// Newton: records the integrals at the current position, or moves to the
// first trial point that reduces the merit enough (the best one when none
// does). When the whole step alone was tried and did not do, the next pass
// tries every fraction. A search that finds no improvement near the
// solution converges; one stuck away from it counts kMaxSteps / 8 steps.
void TakeNewton(const CheckedModel& model, SolveState& s, const Batch& batch);

// The stiffness divided by g at the state's current position and
// integrals, rows heave, roll and pitch, columns those and yaw: kg/m for
// heave, kg per radian between heave and an angle, kg m per radian between
// angles.
Matrix34 Stiffness3(const CheckedModel& model, const SolveState& s);
// The same rows and columns of a stiffness matrix, divided by g.
Matrix34 StiffnessRows(const StiffnessMatrix& k);
// Whether the converged position of `s` is stable in its free degrees of
// freedom (heave always, heel and trim when free): its stiffness restricted
// to them is positive semi-definite to within the mass times the model's
// NeutralGm. Heave
// alone is always stable. At a jump the heave is held by it, and the
// stiffness is that of the turns that keep the plane through the body.
bool StableInFreeDegrees(const CheckedModel& model, const SolveState& s);
// A converged position: final when stable (at a jump, with its body), else
// kept in `unstable` (the first such) while the next start looks further.
// A position whose residuals are not within 1e-7 of the size (m) of 0, the
// steps cut short by the clamps or a heel on end, failed its start. With a
// batch, plans the next stage's first pass into it at once.
void Converged(const CheckedModel& model, SolveState& s, Batch* batch);
// Starts again: a warm start from the first start of its own; else the
// next start (once an unstable equilibrium was found, straight to Newton
// steps with G as high above the water as there), or, when none is left,
// the first unstable equilibrium found.
// Raises kBadInput when none is left and none was found. With a batch,
// plans the next stage's first pass into it at once.
void Restart(const CheckedModel& model, SolveState& s, Batch* batch);

// With one angle free and no start converged: the position where that
// angle's lever (B's distance from G across the ship for the heel, along it
// for the trim) is 0, each lever taken at both angles held. The lever is
// evaluated over the whole range of the angle (the heel's is periodic with
// zero mean, so it changes sign), the change of sign nearest 0 where it
// rights the body (else any) is kept, and the bracket is cut down, its
// angles solved together each round, to the tolerance over the body's
// size; a change of sign that is a jump (bodies without geometry crossing
// the water) is no root. Raises kBadInput when the lever keeps its sign or
// only jumps.
EquilibriumResult BracketFreeAngle(const FloatingModel& input,
                                   const EquilibriumRequest& request);

// Final: plans the position (at a jump, its bodies dry), just below and
// just above it (by the tolerance, or 8 ulps of the height when more).
void PlanFinal(SolveState& s, Batch& batch);
// Raises kBadInput when nothing lies below the plane (but at a jump);
// else assembles the result and moves to done.
void TakeFinal(const CheckedModel& model, SolveState& s, const Batch& batch);
// The result at the state's position from the integrals `at` there (taken
// at height `evaluated`) and those just below and above it.
EquilibriumResult Finish(const CheckedModel& model, const SolveState& s,
                         const PlaneIntegrals& at, double evaluated,
                         const PlaneIntegrals& below,
                         const PlaneIntegrals& above);

// What one pass plans, for the choice of evaluator: whether every request
// still solving is bracketing its sinkage, and along one normal.
struct PassPlan {
  bool bracketing_only = true;
  std::optional<Vector3> bracket_normal;
  bool one_normal = true;
};

// Plans every request's positions of the next pass into `batch`, by stage.
PassPlan PlanPass(const CheckedModel& model, std::vector<SolveState>& solves,
                  Batch& batch);
// Hands each request the integrals of its slots, by stage.
void TakePass(const CheckedModel& model, std::vector<SolveState>& solves,
              const Batch& batch);

// The evaluators of a solve: one over all the geometry, and one narrowed
// to the brackets of a pass that only brackets, along one normal.
class Evaluators {
 public:
  explicit Evaluators(const CheckedModel& model);

  // The evaluator for the batch `plan` planned: a pass of bracket steps
  // along one normal narrows to the brackets (a new narrowed evaluator when
  // the normal changes or a bracket reaches past the last band); other
  // planes inside the last band keep to it; the rest take the whole.
  PlaneEvaluator& For(const std::vector<SolveState>& solves, const Batch& batch,
                      const PassPlan& plan);

 private:
  const CheckedModel& model_;
  PlaneEvaluator free_;
  std::optional<PlaneEvaluator> narrowing_;
  std::optional<Vector3> narrowing_normal_;
  double narrowed_lo_ = 0, narrowed_hi_ = 0;
};

}  // namespace detail
}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_EQUILIBRIUM_STAGES_H_
