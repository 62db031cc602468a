#include "app/sample_yacht.h"

#include <utility>

#include "formats/stl_reader.h"
#include "hydrostatics/sample_hull.h"

namespace tarvenholm {

namespace {

SimNode Leaf(const std::string& name, SimBodySpec body, double density) {
  SimNode node;
  node.name = name;
  node.body = std::move(body);
  node.density = density;
  return node;
}

// A body whose figures are those of a closed mesh.
SimBodySpec MeshBody(const std::string& name, const TriangleList& mesh) {
  MeshMeasure measure("the sample's " + name + " mesh");
  for (const Triangle& t : mesh) measure.Add(t);
  const MeshProperties properties = measure.Finish();
  SimBodySpec body;
  body.centroid = properties.centroid;
  body.volume = properties.volume;
  body.area = properties.area;
  body.source = SimBodySource{"mesh", "", "m"};
  return body;
}

SimBodySpec PointBody(const Vector3& centroid, double volume) {
  SimBodySpec body;
  body.centroid = centroid;
  body.volume = volume;
  return body;
}

std::vector<double> Translation(double x, double y, double z) {
  std::vector<double> xform = SimIdentityTransform();
  xform[9] = x;
  xform[10] = y;
  xform[11] = z;
  return xform;
}

}  // namespace

SampleYacht MakeSampleYacht() {
  SampleYacht yacht;
  yacht.meshes["Hull-1"] = MakeSampleHull();
  yacht.meshes["Keel-1"] = MakeSampleKeel();

  // The hull's mesh is its displacement; its mass is the laminate skin,
  // and so is its inertia.
  SimBodySpec hull_body = MeshBody("hull", yacht.meshes["Hull-1"]);
  hull_body.mass = hull_body.area * kHullLaminateThickness * kLaminateDensity;
  hull_body.inertia.shell = true;
  SimNode hull = Leaf("Hull-1", hull_body, kLaminateDensity);

  SimNode keel =
      Leaf("Keel-1", MeshBody("keel", yacht.meshes["Keel-1"]), kLeadDensity);

  // A 13 m extruded mast section of 1,600 mm^2, stepped on deck 4 m aft of
  // the bow; the part's origin is its foot.
  SimNode mast =
      Leaf("Mast-1", PointBody({0, 0, 6.5}, 13 * 0.0016), kAluminiumDensity);
  mast.transform = Translation(4.0, 0, 0);

  // A spade rudder just forward of the transom; the part's origin is its
  // stock at the hull.
  SimNode rudder =
      Leaf("Rudder-1", PointBody({0.1, 0, -0.55}, 0.06), kCoredLaminateDensity);
  rudder.transform = Translation(9.1, 0, -0.9);

  // Loaded lightweight in the model: measured only with --lightweight.
  SimNode engine =
      Leaf("Engine-1", PointBody({0, 0, 0.25}, 0.018), kCastIronDensity);
  engine.transform = Translation(6.6, 0, -1.2);
  engine.state = kLightweight;

  // Stowed on deck but suppressed: measured only with --suppressed.
  SimNode dinghy =
      Leaf("Dinghy-1", PointBody({0, 0, 0.2}, 0.04), kDinghyDensity);
  dinghy.transform = Translation(2.2, 0, 0);
  dinghy.state = kSuppressed;

  SimNode root;
  root.name = "Sample Yacht";
  root.children = {hull, keel, mast, rudder, engine, dinghy};

  yacht.document.title = "Sample Yacht";
  yacht.document.density = 1000;
  yacht.document.root = std::move(root);
  return yacht;
}

}  // namespace tarvenholm
