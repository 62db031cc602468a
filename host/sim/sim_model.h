// A description of one simulated assembly document as plain values, and the
// function that makes the live simulated objects from it. The assembly-file
// loader reads a file into a SimDocumentSpec; tests write one in code
// (host/sim/testing/sim_document_builder.h).

#ifndef TARVENHOLM_HOST_SIM_SIM_MODEL_H_
#define TARVENHOLM_HOST_SIM_SIM_MODEL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "host/host.h"
#include "host/sim/sim_objects.h"

namespace tarvenholm {

struct SimBodySpec {
  Vector3 centroid;
  double volume = 0;
  std::optional<double> mass;  // absent: density x volume
  double area = 0;
  SimBodySource source{"mass", "", ""};
};

// One component and everything below it. No children makes a leaf.
struct SimNode {
  std::string name;
  int32_t state = kResolved;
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
  int32_t type = kSelectionTypeComponent;
  std::optional<std::string> component;  // absent: a plain entity or nothing
};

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

// The live objects of one simulated session.
struct SimSession {
  SimHostPtr host;
  SimApplicationPtr application;  // its active document is `document`
  SimDocumentPtr document;

  // The component of that name, or null.
  SimComponentPtr Component(const std::string& name) const;
};

// Makes the objects. A part document's title is its component's name. A
// selection entry naming no component, a coordinate system whose origin
// names no sketch point, or a duplicate feature name raises kBadInput.
// `host` null: a fresh SimHost.
SimSession BuildSimSession(const SimDocumentSpec& model,
                           SimHostPtr host = nullptr);

// Depth-first search of the tree under `root` (root included).
SimComponentPtr FindSimComponent(const SimComponentPtr& root,
                                 const std::string& name);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_SIM_SIM_MODEL_H_
