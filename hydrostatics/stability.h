// Large-angle stability: the righting-lever (GZ) curve of a floating
// assembly, held at a series of heel angles while it sinks and trims
// freely, the figures read from that curve and the general intact-stability
// criteria applied to them.
//
// Axes are the ship's (ShipAxes): a forward unit vector f and an up unit
// vector u in the model's coordinates (metres); starboard is s = f × u, the
// right-hand side looking forward. Heel φ turns the body about f, positive with
// starboard down; trim θ is positive by the stern. In the body's frame the
// water surface's upward normal is N = cos θ (u cos φ − s sin φ) + sin θ f.
// GZ = (B − G)·h, with h the horizontal unit vector across the heel
// (f × N, normalised): positive when it turns a starboard heel back
// upright, so on the port side a righting lever is negative and the curve
// of a symmetric body is odd. KN is the same lever measured from K instead
// of G: K lies below G along the ship, on the centre plane (midway across
// the geometry), at the keel height (the lowest point along u unless given).
//
// Curve figures are pure functions of the points handed in; the angles are
// solved in a few batches (the asked ones with a grid over the whole curve,
// each round of refinement, then the figures' own angles), every batch's
// iterates sharing each pass over the geometry.

#ifndef TARVENHOLM_HYDROSTATICS_STABILITY_H_
#define TARVENHOLM_HYDROSTATICS_STABILITY_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/physics.h"
#include "hydrostatics/equilibrium.h"

namespace tarvenholm {

// The initial GM is read from the curve at angles within this many degrees
// of upright.
inline constexpr double kSlopeSpanDeg = 0.5;

// One point of a GZ curve: heel in degrees, lever in metres.
struct CurvePoint {
  double HeelDeg = 0;
  double GZ = 0;
};

// One criterion: what it asks, what the curve gives, and whether it holds
// (attained ≥ required). Values in SI: m·rad, m or degrees, as `Unit` says.
struct StabilityCriterion {
  std::string Name;
  std::string Unit;
  double Required = 0;
  double Attained = 0;
  bool Passed = false;
};

// The figures of one side of a curve. Angles are degrees, measured on the
// side as positive (the port side mirrored: heel −φ, lever −GZ).
struct CurveFigures {
  double MaxGZ = 0;  // m, the largest lever on the side
  double MaxGZHeelDeg = 0;
  // Where the lever falls through zero after the maximum; absent when it
  // stays positive to the end of the curve.
  std::optional<double> VanishingHeelDeg;
  // The smallest angle of the side where the lever rises through zero: the
  // equilibrium heel of a body that is not upright at rest, with G off the
  // centre plane (the lever below 0 at upright) or lolling (0 there and
  // below 0 at the next angle).
  std::optional<double> EquilibriumHeelDeg;
  // The upper limit of the second and third areas: 40°, or the downflooding
  // angle when it is less.
  double AreaLimitDeg = 40;
  double Area0To30 = 0;      // m·rad, ∫ GZ dφ from upright
  double Area0ToLimit = 0;   // m·rad
  double Area30ToLimit = 0;  // m·rad, 0 when the limit is not above 30°
  // m, the slope of the whole curve at upright, per radian.
  double InitialGM = 0;
  // Whether the side reaches the angles the areas need (the limit).
  bool CoversAreas = false;
  std::vector<StabilityCriterion> Criteria;
};

// The slope dGZ/dφ at φ = 0 (per radian, so metres) of the curve through
// `points` (any order, at least two distinct angles), from the polynomial
// through the five points nearest upright.
double InitialSlope(const std::vector<CurvePoint>& points);

// The lever at `heel_deg` on the piecewise cubic through `points` (sorted by
// angle, distinct): the cubic of each interval takes the points' values and
// slopes estimated from their neighbours. Outside the points: the end value.
double CurveValue(const std::vector<CurvePoint>& points, double heel_deg);
// ∫ GZ dφ (m·rad) over [from_deg, to_deg] on that cubic.
double CurveArea(const std::vector<CurvePoint>& points, double from_deg,
                 double to_deg);

// The figures and criteria of the side `side` (+1 starboard, −1 port) of
// the curve `points` (any order). `downflooding_deg` (positive, on the
// side) limits the areas; a GM within `neutral_gm` (m, what the faceting
// can produce: hydrostatics/neutral.h) either way is neutral, no loll.
// Raises kBadInput when the side has fewer than three points.
CurveFigures AnalyseCurve(const std::vector<CurvePoint>& points, int side,
                          std::optional<double> downflooding_deg,
                          double neutral_gm = 0);

// Angles (degrees) at which to evaluate the curve again to pin its zero
// crossings and its peaks: per side, the estimated root of each interval
// where the lever changes sign and the estimated peak of the largest lever.
// Angles within `resolution_deg` of a point already present are left out
// (a negative resolution leaves none out).
std::vector<double> RefinementAngles(const std::vector<CurvePoint>& points,
                                     double resolution_deg = 1e-4);

struct StabilityOptions {
  // The angles to tabulate, degrees; empty: 0 to 180 by 5, or −180 to 180
  // when the assembly is not symmetric about its centre plane.
  std::vector<double> HeelsDeg;
  std::optional<double> DownfloodingDeg;
  // Refinement rounds for the curve's zero crossings and peaks.
  int RefinementRounds = 3;
};

// The free position at one held heel.
struct HeeledPosition {
  double HeelDeg = 0;
  double TrimDeg = 0;  // positive by the stern
  // The depth of K below the water surface, vertically (m).
  double Draft = 0;
  double GZ = 0;             // m
  double KN = 0;             // m
  double Volume = 0;         // m³ displaced, meshes and wet point bodies
  Vector3 CenterOfBuoyancy;  // B, model coordinates
  // Whether the point was asked for or added by refinement, or only serves
  // the slope at upright and the criteria's angles.
  enum class Kind { kAsked, kRefined, kAuxiliary };
  Kind Origin = Kind::kAsked;
  // Per body, whether a point body counted submerged (false for meshes).
  std::vector<bool> WetPointBodies;
  // Set when the mass falls inside the step that point bodies at one height
  // make in the submerged volume (JumpBodies, indices into the bodies): the
  // position is at that height, those bodies still dry and the volume
  // displaced less than the mass needs.
  bool AtPointBodyJump = false;
  std::vector<size_t> JumpBodies;
};

struct StabilityResult {
  std::vector<HeeledPosition> Points;  // sorted by heel
  bool Symmetric = true;
  double Mass = 0;     // kg
  Vector3 MassCenter;  // G
  Vector3 Keel;        // K, model coordinates
  double KG = 0;       // G above K along u (m)
  // The figures of each side the asked angles reach.
  std::optional<CurveFigures> Starboard;
  std::optional<CurveFigures> Port;
};

// The curve itself as (heel, GZ) points, every kind included.
std::vector<CurvePoint> CurveOf(const StabilityResult& result);

// Heels the bodies of `input` (the bodies, G, the water, the axes and the
// keel height as the free float takes them) through the angles and the
// whole curve, 0 to 180 degrees (and 0 to -180 when the assembly is not
// symmetric or port angles are asked), and analyses it: the figures do not
// depend on the angles asked, and each figure's angle is a kRefined point,
// the largest lever that point's. Each batch of angles is solved together
// by the free-equilibrium solver with the heel held
// (hydrostatics/equilibrium.h). A body without geometry heels as a point.
// Raises kBadInput for no bodies and the solver's errors: a mass that is not
// positive, numbers that are not finite, an assembly heavier than the water its
// volume displaces, a position that does not converge.
StabilityResult SolveStability(const FloatingModel& input,
                               const StabilityOptions& options);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_STABILITY_H_
