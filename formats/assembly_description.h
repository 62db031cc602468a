// A description of one simulated assembly document as plain values: what the
// assembly file reader gives and its writer takes, and what the simulated
// host makes its live objects from (host/sim/sim_model.h). Tests write one
// in code (host/sim/testing/sim_document_builder.h).

#ifndef TARVENHOLM_FORMATS_ASSEMBLY_DESCRIPTION_H_
#define TARVENHOLM_FORMATS_ASSEMBLY_DESCRIPTION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"

namespace tarvenholm {

// The host's codes that the file names by word: component states, and the
// selection type of a component. They are the host's own values
// (host/host.h), which the simulated host checks they agree with.
constexpr int32_t kSpecSuppressed = 0;
constexpr int32_t kSpecLightweight = 1;
constexpr int32_t kSpecResolved = 2;
constexpr int32_t kSpecSelectionTypeComponent = 20;

// The transform a component has when none is given: identity rotation,
// translation 0, scale 1, and three zeros (16 values).
std::vector<double> SimIdentityTransform();

// Where a body's figures came from, so the writer can write it back as read.
struct SimBodySource {
  std::string kind;   // "mass" (centroid, volume, mass), "mesh", "step", ...
  std::string path;   // the geometry file, absolute; empty for "mass"
  std::string units;  // "m", "mm", "in" for meshes; else empty
};

// How a body's mass is spread, for its inertia; the add-in never asks.
struct SimBodyInertia {
  // The mass lies in a thin skin of even thickness over the body's surface
  // ("inertia": "shell" in the assembly file), not through its solid.
  bool shell = false;
  // The exact solid's inertia tensor per unit density about the body's
  // centroid, in its part's coordinates (m⁵), where its reader measured it
  // (a STEP part); absent: taken from the body's mesh, or none.
  std::optional<Tensor3> solid_m5;
};

struct SimBodySpec {
  Vector3 centroid;
  double volume = 0;
  std::optional<double> mass;  // absent: density x volume
  double area = 0;
  // The closed surfaces of a mesh body, when its check split them (see
  // MeshProperties::shells); else 0.
  int64_t shells = 0;
  SimBodySource source{"mass", "", ""};
  SimBodyInertia inertia;
};

// One component and everything below it. No children makes a leaf.
struct SimNode {
  std::string name;
  int32_t state = kSpecResolved;
  std::vector<double> transform = SimIdentityTransform();
  std::vector<SimNode> children;
  std::optional<SimBodySpec> body;
  std::optional<double> density;  // absent: the document's density
  bool measurable = true;

  // Copies with one thing changed, for writing trees in code:
  //   Part("Keel", {0, 0, -1}, 0.5).State(kLightweight).Density(7850)
  SimNode State(int32_t code) const;
  SimNode Transform(std::vector<double> values) const;
  SimNode Density(double kg_per_m3) const;
  SimNode Measurable(bool on) const;
};

struct SimSelectionSpec {
  int32_t type = kSpecSelectionTypeComponent;
  std::optional<std::string> component;  // absent: a plain entity or nothing
};

enum class SimFeatureType { kSketch3D, kCoordinateSystem, kOther };

struct SimFeatureSpec {
  std::string name;
  SimFeatureType type = SimFeatureType::kOther;
  std::vector<Vector3> points;  // a 3D sketch's points, Point1 first
  std::string origin_sketch;    // a coordinate system's origin sketch
  std::string origin_point = "Point1";
};

struct SimDocumentSpec {
  std::string title;
  std::string schema_link;  // the file's "$schema", kept when saving
  double density = 1000;
  std::optional<SimNode> root;  // absent: no root component
  std::vector<SimSelectionSpec> selection;
  std::vector<SimFeatureSpec> features;  // oldest first
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_ASSEMBLY_DESCRIPTION_H_
