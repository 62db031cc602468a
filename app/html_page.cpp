/*
 * Turns a study's measured bodies into a Scene: it collects their geometry, has it clustered under
 * one shared triangle limit and pairs the meshes with the bodies again by index.
 */
#include "app/html_page.h"

#include <memory>

namespace tarvenholm {

Scene MeasuredScene(Study& study) {
  const Measurement& m = study.Measured();
  BodyGeometry& geometry = study.Geometry();
  // Keeps the geometry alive while ClusterVertices reads it through the raw pointers.
  std::vector<std::shared_ptr<const TriangleSource>> owned;
  std::vector<const TriangleSource*> sources;
  for (const MeasuredBody& body : m.bodies) {
    // Pushed for every body, so that meshes[i] below belongs to bodies[i].
    owned.push_back(geometry.Source(body));
    sources.push_back(owned.back().get());
  }
  ClusteredMeshes clustered = ClusterVertices(sources, kMaxViewTriangles);
  Scene scene;
  scene.full_triangles = clustered.full_triangles;
  for (size_t i = 0; i < m.bodies.size(); ++i) {
    const MeasuredBody& body = m.bodies[i];
    scene.bodies.push_back({body.component, body.record.Mass,
                            body.record.Volume, body.record.Centroid,
                            std::move(clustered.meshes[i])});
  }
  scene.markers = {{"G", "centre of mass", m.totals.MassCenter},
                   {"V", "centre of volume", m.totals.VolumeCenter}};
  return scene;
}

}  // namespace tarvenholm
