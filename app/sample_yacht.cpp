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

// `fin` widened or narrowed across (along y) to `volume`, then moved along
// x to put its centroid at `x`: its outline seen from the side and its
// centroid's height stay as they were.
TriangleList FittedFin(TriangleList fin, double volume, double x) {
  MeshMeasure before("the sample's fin");
  for (const Triangle& t : fin) before.Add(t);
  const MeshProperties shape = before.Finish();
  const double widen = volume / shape.volume;
  const double shift = x - shape.centroid.X;
  for (Triangle& t : fin) {
    for (Vector3* p : {&t.A, &t.B, &t.C}) {
      p->X += shift;
      p->Y *= widen;
    }
  }
  return fin;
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

  // A 13 m extruded mast section of 1,600 mm^2, measured as a solid of that
  // section: a foil 16 cm fore and aft, stepped on the flat deck 4 m aft of
  // the bow. The part's origin is its foot.
  SampleKeelShape mast_shape;
  mast_shape.RootChord = mast_shape.TipChord = 0.16;
  mast_shape.Sweep = 0;
  mast_shape.RootZ = kMastLength;
  mast_shape.Span = kMastLength;
  yacht.meshes["Mast-1"] =
      FittedFin(MakeSampleKeel(mast_shape), kMastLength * kMastSection, 0);
  SimNode mast = Leaf("Mast-1", MeshBody("mast", yacht.meshes["Mast-1"]),
                      kAluminiumDensity);
  mast.transform = Translation(4.0, 0, 0);

  // A low spade rudder just forward of the transom: a blade of 1 m chord
  // from 33 cm to 77 cm below its stock, clear of the hull's keel line above
  // it and wholly under the water when the yacht floats upright. The part's
  // origin is its stock at the hull.
  SampleKeelShape rudder_shape;
  rudder_shape.RootChord = rudder_shape.TipChord = 1.0;
  rudder_shape.Sweep = 0;
  rudder_shape.RootZ = -0.33;
  rudder_shape.Span = 0.44;
  yacht.meshes["Rudder-1"] =
      FittedFin(MakeSampleKeel(rudder_shape), kRudderVolume, 0.1);
  SimNode rudder =
      Leaf("Rudder-1", MeshBody("rudder", yacht.meshes["Rudder-1"]),
           kCoredLaminateDensity);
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
