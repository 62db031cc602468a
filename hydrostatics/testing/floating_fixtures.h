// Bodies and models of floating models (hydrostatics/floating_model.h) for
// the tests of hydrostatics/ and of its users: a mesh body, a point body,
// and the box barge several solvers are checked on.

#ifndef TARVENHOLM_HYDROSTATICS_TESTING_FLOATING_FIXTURES_H_
#define TARVENHOLM_HYDROSTATICS_TESTING_FLOATING_FIXTURES_H_

#include <string>

#include "base/geometry.h"
#include "hydrostatics/equilibrium.h"
#include "hydrostatics/floating_model.h"

namespace tarvenholm {
namespace testing {

// A body displacing what of `mesh` (closed, outward, body frame) lies below
// the water; the mesh is held in memory.
FloatingBody MeshBody(const std::string& name, double mass, TriangleList mesh);

// A body known by its volume (m³) at its centroid only.
FloatingBody PointBody(const std::string& name, double mass, double volume,
                       const Vector3& centroid);

// How far a result is from an equilibrium, in metres: the volume
// displaced less the mass's, per the waterplane area (per m² when there
// is none), and B's horizontal distances from G across
// and along the ship. At a point body's jump the jump bodies count with
// the fraction of their volume that carries the mass (at most all of it).
struct EquilibriumMiss {
  double sinkage = 0;
  double starboard = 0;
  double forward = 0;
};
EquilibriumMiss MissOf(const FloatingModel& model, const EquilibriumResult& r);

// A box 4 m along x, 2 m across and 1 m deep, bottom at z = 0, at 500 kg/m³,
// with a point body "Weight" of 0.06 m³ at 600 kg/m³ at (1.9, 0, 0.45): the
// point crosses the water as the box trims when heeled past about 50°.
FloatingModel BoxWithPointBody();

// The box barge: 10 m long along x, 4 m wide along y and 3 m deep along z,
// its bottom centred on the origin, with the mass that floats it level at a
// draft of 1 m in water of 1025 kg/m³. Upright with G on its middle plane,
// GM_T = T/2 + B²/12T - KG and GM_L = T/2 + L²/12T - KG.
struct BoxBarge {
  static constexpr double kLength = 10;
  static constexpr double kBeam = 4;
  static constexpr double kDepth = 3;
  static constexpr double kDraft = 1;
  static constexpr double kWaterDensity = 1025;
  static constexpr double kMass =
      kWaterDensity * kLength * kBeam * kDraft;  // kg

  // The barge as one mesh body "Hull", G at `g`, the bow towards -x and z
  // up.
  static FloatingModel Model(const Vector3& g);
};

}  // namespace testing
}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_TESTING_FLOATING_FIXTURES_H_
