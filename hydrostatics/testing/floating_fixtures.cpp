/*
 * Builds floating models from mesh bodies and point bodies, and measures how far a solver's result
 * is from balance. A body's kind rests on Geometry alone: set, its triangles are clipped at the
 * water; null, its Volume counts whole at its Centroid.
 */
#include "hydrostatics/testing/floating_fixtures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "mesh/testing/mesh_generators.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {
namespace testing {

FloatingBody MeshBody(const std::string& name, double mass, TriangleList mesh) {
  FloatingBody body;
  body.Name = name;
  body.Mass = mass;
  body.Geometry = std::make_shared<TriangleListSource>(std::move(mesh));
  return body;
}

FloatingBody PointBody(const std::string& name, double mass, double volume,
                       const Vector3& centroid) {
  FloatingBody body;
  body.Name = name;
  body.Mass = mass;
  body.Volume = volume;
  body.Centroid = centroid;
  return body;
}

EquilibriumMiss MissOf(const FloatingModel& model, const EquilibriumResult& r) {
  double mass = 0;
  for (const FloatingBody& body : model.Bodies) mass += body.Mass;
  const double target = mass / model.WaterDensity;
  double volume = r.Integrals.Volume, vx = r.Integrals.Vx, vy = r.Integrals.Vy;
  if (r.AtPointBodyJump) {
    double jump = 0;
    for (size_t i : r.JumpBodies) jump += model.Bodies[i].Volume;
    // A target 0.03 m³ above the volume with a 0.06 m³ jump gives 0.5; jump bodies without volume
    // give 0 instead of a division by zero.
    const double fraction =
        jump > 0 ? std::clamp((target - volume) / jump, 0.0, 1.0) : 0;
    for (size_t i : r.JumpBodies) {
      const FloatingBody& body = model.Bodies[i];
      const Vector3 at = r.Plane.ToPlane(body.Centroid);
      volume += fraction * body.Volume;
      vx += fraction * body.Volume * at.X;
      vy += fraction * body.Volume * at.Y;
    }
  }
  const double area = r.Integrals.Area > 0 ? r.Integrals.Area : 1;
  const int sign = model.Axes.forward_sign;
  // Dividing the moments by the target volume, not the displaced one, keeps the offsets finite
  // when nothing is submerged, but needs a nonzero total mass.
  return {(volume - target) / area, -sign * vy / target, sign * vx / target};
}

FloatingModel BoxWithPointBody() {
  FloatingModel model;
  model.Bodies.push_back(
      MeshBody("Box", 500 * 8, MakeBox({-2, -1, 0}, {2, 1, 1})));
  const Vector3 weight{1.9, 0, 0.45};
  model.Bodies.push_back(PointBody("Weight", 600 * 0.06, 0.06, weight));
  const double mass = model.Bodies[0].Mass + model.Bodies[1].Mass;
  const Vector3 box_center{0, 0, 0.5};
  // G must be the mass-weighted mean of both bodies: the 36 kg weight moves it to x = 36 × 1.9 /
  // 4036, about 0.017 m.
  model.MassCenter =
      Times(1 / mass, Plus(Times(model.Bodies[0].Mass, box_center),
                           Times(model.Bodies[1].Mass, weight)));
  model.WaterDensity = 1025;
  return model;
}

FloatingModel BoxBarge::Model(const Vector3& g) {
  FloatingModel model;
  model.Bodies.push_back(MeshBody("Hull", kMass,
                                  MakeBox({-kLength / 2, -kBeam / 2, 0},
                                          {kLength / 2, kBeam / 2, kDepth})));
  // The hull's bottom is at z = 0, so g.Z is also KG.
  model.MassCenter = g;
  model.WaterDensity = kWaterDensity;
  return model;
}

}  // namespace testing
}  // namespace tarvenholm
