// Where the bodies of a floating model (floating_model.h, which also says
// how heel and trim turn them) float in still water, free or with their
// heel or trim held, and their hydrostatic stiffness there. The bodies keep
// their own frame (the body frame: the assembly's coordinates); the water
// is a plane in that frame, set by the heel, the trim and its height. Every
// waterplane is evaluated through PlaneEvaluator, many planes a pass: a
// batch of requests (the angles of a stability curve) shares each pass.
//
// The earth frame has the axes the body frame has when it floats upright
// (heel and trim 0), and turns with the water about G: a point p of the
// body lies at G + R (p - G) in the earth frame, R the rotation by heel and
// trim. At a level float the two frames are the same. The vertical is the
// up axis; horizontal distances there are what a righting lever reads.
//
// Free equilibrium: the sinkage is first bracketed at the starting angles
// (the evaluator narrowed to the bracket as it shrinks), then Newton's
// method works on the three residuals (displacement minus mass, and the
// horizontal levers of B about G across and along the ship) with the
// hydrostatic stiffness as its Jacobian. Each step turns at most a quarter
// radian, is searched along its line (the trial points in one pass) and
// keeps the waterplane within the body's extent, so a step never diverges.
// A start that stalls, or ends at an equilibrium that is unstable in its
// free degrees of freedom (a neutral one counts as stable: neutral.h), is
// followed by starts from other heels and trims (each free angle over its
// whole range); the first stable position is the result, else the first
// equilibrium reached. With one angle free and no start converged, that
// angle's lever is bracketed over its range instead. A point body the
// plane reaches at any position makes a jump in the volume: where the mass
// falls inside it, the plane passes through the body's centroid, the part
// of its volume that carries the mass counted wet while the angles turn.
// A request that reaches no position raises an error; a result is always
// a converged position. Quantities are SI: metres, radians, kilograms. The
// stages of the solve are declared in equilibrium_stages.h.

#ifndef TARVENHOLM_HYDROSTATICS_EQUILIBRIUM_H_
#define TARVENHOLM_HYDROSTATICS_EQUILIBRIUM_H_

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "hydrostatics/floating_model.h"
#include "hydrostatics/plane_integrals.h"

namespace tarvenholm {

// What to solve. An absent angle is free; a given one is held. With a draft
// the waterplane is given instead of solved: it passes Draft above K,
// measured along the body's up axis, at the held angles (absent ones are 0).
struct EquilibriumRequest {
  std::optional<double> Heel;   // rad
  std::optional<double> Trim;   // rad
  std::optional<double> Draft;  // m

  static EquilibriumRequest Free() { return {}; }
  static EquilibriumRequest Level() { return {0.0, 0.0, std::nullopt}; }
  static EquilibriumRequest AtHeel(double heel) {
    return {heel, std::nullopt, std::nullopt};
  }
  static EquilibriumRequest AtDraft(double draft, double heel = 0,
                                    double trim = 0) {
    return {heel, trim, draft};
  }
};

// The waterplane is found to within this height (m), the angles to within
// this divided by the body's length.
inline constexpr double kEquilibriumTolerance = 1e-9;

// The hydrostatic stiffness about G in the earth frame, SI: degrees of
// freedom surge, sway, heave, roll, pitch, yaw (N/m, N, N·m/rad).
using StiffnessMatrix = std::array<std::array<double, 6>, 6>;

struct EquilibriumResult {
  double Heel = 0;  // rad
  double Trim = 0;  // rad
  // The waterplane in the body frame: N its unit normal (up), U and V the
  // earth frame's horizontal axes (along, across), Origin the point of the
  // plane nearest G, so that plane coordinates x, y are earth distances
  // from G and w the height above the water.
  WaterPlane Plane;
  // Below the plane, in its frame, meshes and wet point bodies.
  PlaneIntegrals Integrals;

  double Mass = 0;          // kg
  double Volume = 0;        // m³ submerged
  double Displacement = 0;  // kg, WaterDensity × Volume

  // Body frame.
  Vector3 BuoyancyCenter;  // B
  Vector3 MassCenter;      // G
  Vector3 Keel;            // K: on the up axis through G, at the keel height
  // Earth frame.
  Vector3 BuoyancyCenterEarth;
  Vector3 MassCenterEarth;  // equals MassCenter
  // F, the centroid of the waterplane section, body frame; absent when no
  // section (wholly submerged, or nothing crosses the plane).
  std::optional<Vector3> FlotationCenter;

  // B - G horizontally in the earth frame across the ship (towards
  // starboard) and along it (towards the bow): 0 at a free equilibrium.
  double LeverStarboard = 0;
  double LeverForward = 0;

  StiffnessMatrix Stiffness{};
  // The largest GM (m) the faceting of the meshes can produce
  // (hydrostatics/neutral.h): a GM within it either way is neutral, and the
  // position counts as stable in a free angle where it is.
  double NeutralGm = 0;

  // The integrals just below and just above the plane when it lies on a
  // horizontal face (a flat bottom, a shelf, a deck awash), where the
  // section jumps; Integrals is then the one below.
  std::optional<PlaneIntegrals> JustBelow;
  std::optional<PlaneIntegrals> JustAbove;

  // Point bodies, as indices into FloatingModel::Bodies: wholly
  // submerged, dry, and lying on the plane (counted dry).
  std::vector<size_t> SubmergedPointBodies;
  std::vector<size_t> DryPointBodies;
  std::vector<size_t> PointBodiesOnPlane;
  // Set when the mass falls inside the step point bodies at one height make
  // in the submerged volume: no waterplane balances it, so the result is at
  // that height, JumpBodies still dry and the displacement below the mass.
  // A free angle balances with the part of their volume that carries the
  // mass counted wet; the levers above count them dry.
  bool AtPointBodyJump = false;
  std::vector<size_t> JumpBodies;

  // Newton steps of the start that gave the result (bracket steps for the
  // sinkage when the angles are held).
  int Iterations = 0;
};

// The position for `request`. Raises kBadInput for bad input (no bodies, a
// mass that is not positive, numbers that are not finite), when the bodies
// sink, when nothing lies below a given waterplane, and when the solve does
// not converge (the message says which request).
EquilibriumResult SolveEquilibrium(const FloatingModel& input,
                                   const EquilibriumRequest& request);

// The positions for many requests, in their order, each solved as alone;
// the planes of all requests share each pass over the geometry.
std::vector<EquilibriumResult> SolveEquilibria(
    const FloatingModel& input,
    const std::vector<EquilibriumRequest>& requests);

// A guess of where a request's solution lies (a neighbouring solution):
// its trim (rad) and the height of G above the water (m).
struct EquilibriumStart {
  double Trim = 0;
  double GHeight = 0;
};

// As above, each request with a held heel and a guess solved by Newton
// steps from the guess rather than from a fresh bracket of the sinkage,
// and from the usual starts when that does not converge to a stable
// position. The guesses are not used where there are point bodies (their
// steps in the volume need the bracket). `starts` is empty or one per
// request.
std::vector<EquilibriumResult> SolveEquilibria(
    const FloatingModel& input, const std::vector<EquilibriumRequest>& requests,
    const std::vector<std::optional<EquilibriumStart>>& starts);

// The water's plane at heel and trim (rad) in the body frame, `height`
// (m) along its normal: N up, U and V the earth frame's along and across
// axes, Origin the point of the plane nearest `point`.
WaterPlane PlaneAtPosition(const ShipAxes& axes, double heel, double trim,
                           const Vector3& point, double height);

// The stiffness about G at one position, from the integrals below `plane`
// (in its frame, Origin the point nearest G) and the height of G above it.
StiffnessMatrix HydrostaticStiffness(const PlaneIntegrals& below,
                                     double g_height, double water_density);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_EQUILIBRIUM_H_
