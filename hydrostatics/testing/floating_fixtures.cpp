#include "hydrostatics/testing/floating_fixtures.h"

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

FloatingModel BoxBarge::Model(const Vector3& g) {
  FloatingModel model;
  model.Bodies.push_back(MeshBody("Hull", kMass,
                                  MakeBox({-kLength / 2, -kBeam / 2, 0},
                                          {kLength / 2, kBeam / 2, kDepth})));
  model.MassCenter = g;
  model.WaterDensity = kWaterDensity;
  return model;
}

}  // namespace testing
}  // namespace tarvenholm
