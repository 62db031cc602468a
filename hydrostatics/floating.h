// Where a set of bodies floats level in still water, and its initial
// stability there: the waterplane height at which the water displaced
// weighs as much as the bodies, the centre of buoyancy and the metacentric
// heights. Coordinates are the assembly's (x longitudinal, y transverse,
// z up), quantities SI.
//
// The commands float through hydrostatics/equilibrium.h, which also frees
// heel and trim. This level solver, written on the horizontal cut alone
// (hydrostatics/submerged.h), stays as an independent check of it: the
// tests of the free solver and the stability curve compare against it.

#ifndef TARVENHOLM_HYDROSTATICS_FLOATING_H_
#define TARVENHOLM_HYDROSTATICS_FLOATING_H_

#include <cstddef>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/physics.h"

namespace tarvenholm {

// The waterplane height is found to within this (m).
inline constexpr double kWaterplaneTolerance = 1e-9;

// One measured body. With geometry it displaces what of its closed mesh
// lies below the plane; without (an empty mesh) it is a point body: its
// Volume at its Centroid is wholly submerged when the centroid lies below
// the plane and wholly dry when it lies on or above it.
struct FloatBody {
  std::string Name;  // used in messages
  double Mass = 0;   // kg
  // Closed and outward-oriented, in assembly coordinates (placed with the
  // body's transform, which must not scale).
  TriangleList Geometry;
  double Volume = 0;  // m³, point bodies only
  Vector3 Centroid;   // point bodies only
};

struct FloatInput {
  std::vector<FloatBody> Bodies;
  // The centre of mass of all the bodies, from the measurement.
  Vector3 MassCenter;
  double WaterDensity = kSeaWaterDensity;  // kg/m³
};

struct FloatResult {
  // The height of the waterplane, z in assembly coordinates (m).
  double WaterplaneZ = 0;
  // The lowest point of the geometry (the meshes; the point bodies'
  // centroids when there is no mesh), z in assembly coordinates: K.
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

  // Indices into FloatInput::Bodies of the point bodies (no geometry)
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
// with the height. Raises kBadInput when there are no bodies, when the
// total mass is not positive, when a mass, volume, coordinate or the water
// density is not a finite number (or the density not positive), and when
// the bodies sink:
// "The assembly sinks: its mass of 3000 kg is more than the 2050 kg of
// water its whole volume of 2 cubic meters displaces."
FloatResult SolveFloating(const FloatInput& input);

// The same figures with the lowest point `draft` metres below the water
// (the waterplane at KeelZ + draft), without solving; Displacement then
// need not equal Mass. Raises kBadInput as SolveFloating for bad input, and
// when nothing lies below that waterplane.
FloatResult EvaluateAtDraft(const FloatInput& input, double draft);

// The same, with the waterplane at height `waterplane_z` in assembly
// coordinates.
FloatResult EvaluateAtWaterplane(const FloatInput& input, double waterplane_z);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_FLOATING_H_
