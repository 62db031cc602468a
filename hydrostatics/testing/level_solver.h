// A test helper: where a floating model (hydrostatics/floating_model.h)
// floats level in still water, and its initial stability there, found by a
// solver of its own that the free solver's tests compare against. It gives
// the waterplane height at which the water displaced weighs as much as the
// bodies, the centre of buoyancy and the metacentric heights. Coordinates
// are the assembly's (x longitudinal, y transverse, z up: the model's up
// axis must be z), quantities SI.
//
// Production code floats through hydrostatics/equilibrium.h, which also
// frees heel and trim and evaluates planes of any normal. This solver is
// written on the horizontal cut alone (hydrostatics/submerged.h) and a
// bracketing root finder, sharing no code with it but the clipping of
// triangles, so that the tests of the free solver and of the stability
// curve have an independent check. Only tests include it.

#ifndef TARVENHOLM_HYDROSTATICS_TESTING_LEVEL_SOLVER_H_
#define TARVENHOLM_HYDROSTATICS_TESTING_LEVEL_SOLVER_H_

#include <cstddef>
#include <vector>

#include "base/geometry.h"
#include "hydrostatics/floating_model.h"

namespace tarvenholm {
namespace testing {

// The waterplane height is found to within this (m).
inline constexpr double kWaterplaneTolerance = 1e-9;

struct FloatResult {
  // The height of the waterplane, z in assembly coordinates (m).
  double WaterplaneZ = 0;
  // K: the model's keel height, or the lowest point of the geometry (the
  // meshes; the point bodies' centroids when there is no mesh), z in
  // assembly coordinates.
  double KeelZ = 0;
  // WaterplaneZ - KeelZ: how deep the lowest point lies below the water.
  double Draft = 0;

  double SubmergedVolume = 0;  // m³, meshes and wet point bodies
  double Displacement = 0;     // kg, water density × SubmergedVolume
  double Mass = 0;             // kg, the sum of the bodies' masses
  Vector3 CenterOfBuoyancy;    // B
  Vector3 CenterOfMass;        // G
  // B - G in x and y, Z = 0: the trim (X) and heel (Y) levers a level
  // float leaves. Both are 0 when the bodies float level in equilibrium.
  Vector3 GToB;

  double WaterplaneArea = 0;  // m²
  // F, with Z = WaterplaneZ; X and Y are 0 when nothing crosses the plane
  // (WaterplaneArea 0: the bodies are wholly submerged).
  Vector3 CenterOfFlotation;
  // ∫ (y - yF)² dA and ∫ (x - xF)² dA over the waterplane (m⁴).
  double WaterplaneIxx = 0;
  double WaterplaneIyy = 0;

  double KB = 0;              // B above K (m)
  double KG = 0;              // G above K (m)
  double BMTransverse = 0;    // WaterplaneIxx / SubmergedVolume
  double BMLongitudinal = 0;  // WaterplaneIyy / SubmergedVolume
  double GMTransverse = 0;    // KB + BMTransverse - KG
  double GMLongitudinal = 0;  // KB + BMLongitudinal - KG

  // Indices into FloatingModel::Bodies of the point bodies (no geometry)
  // counted wholly submerged, and of those counted dry, in input order.
  std::vector<size_t> SubmergedPointBodies;
  std::vector<size_t> DryPointBodies;
  // Set when the mass falls inside the step that point bodies at one height
  // make in the submerged volume: no waterplane displaces exactly the mass,
  // so the result is at that height, where those bodies (JumpBodies) still
  // count as dry and the displacement is below the mass.
  bool AtPointBodyJump = false;
  std::vector<size_t> JumpBodies;
};

// Finds the level float: the waterplane between the lowest and highest
// point of the bodies at which WaterDensity × SubmergedVolume = Mass, by a
// bracketing root finder on the submerged volume, which never decreases
// with the height. Reads the bodies, G, the water density and the keel
// height of `model`. Raises kBadInput when there are no bodies, when the
// total mass is not positive, when a mass, volume, coordinate, the keel
// height or the water density is not a finite number (or the density not
// positive), when the model's up axis is not z, and when the bodies sink:
// "The assembly sinks: its mass of 3000 kg is more than the 2050 kg of
// water its whole volume of 2 cubic meters displaces."
FloatResult SolveFloating(const FloatingModel& model);

// The same figures with K `draft` metres below the water (the waterplane
// at KeelZ + draft), without solving; Displacement then
// need not equal Mass. Raises kBadInput as SolveFloating for bad input, and
// when nothing lies below that waterplane.
FloatResult EvaluateAtDraft(const FloatingModel& model, double draft);

// The same, with the waterplane at height `waterplane_z` in assembly
// coordinates.
FloatResult EvaluateAtWaterplane(const FloatingModel& model,
                                 double waterplane_z);

}  // namespace testing
}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_TESTING_LEVEL_SOLVER_H_
