// Quick simulated assemblies for tests:
//
//   SimSession s = SimDocumentBuilder("Boat")
//                      .Density(1000)
//                      .Root(Assembly("Boat", {
//                          Part("Hull-1", {0, 0, 0.5}, 2.0, 1800.0),
//                          Part("Keel-1", {0, 0, -1}, 0.1).State(kLightweight),
//                          Assembly("Rig-1", {Part("Mast-1", {0, 0, 5}, 0.05)})
//                              .Transform({1, 0, 0, 0, 1, 0, 0, 0, 1,
//                                          0.5, 0, 0, 1}),
//                      }))
//                      .Select("Keel-1")
//                      .SelectFace()
//                      .Build();
//   s.application  // SimApplication, active document s.document
//   s.host->CallTexts()  // "Keel-1.GetSuppression()", ...
//
// Part gives a leaf with a body; mass absent means density x volume. A node's
// State, Transform, Density and Measurable return changed copies. Everything
// else about the objects is in host/sim/sim_objects.h and sim_host.h.

#ifndef TARVENHOLM_HOST_SIM_TESTING_SIM_DOCUMENT_BUILDER_H_
#define TARVENHOLM_HOST_SIM_TESTING_SIM_DOCUMENT_BUILDER_H_

#include <optional>
#include <string>
#include <vector>

#include "host/sim/sim_model.h"

namespace tarvenholm {

// A leaf component with a body at `centroid` (part coordinates, metres).
SimNode Part(const std::string& name, const Vector3& centroid, double volume,
             std::optional<double> mass = std::nullopt);
// A leaf component without a body.
SimNode BodilessPart(const std::string& name);
// A component with children, in the order GetChildren gives them. An empty
// list makes a leaf without a body.
SimNode Assembly(const std::string& name, std::vector<SimNode> children);

class SimDocumentBuilder {
 public:
  explicit SimDocumentBuilder(std::string title = "Assembly1");

  // The document density, which parts without their own inherit.
  SimDocumentBuilder& Density(double kg_per_m3);
  SimDocumentBuilder& Root(SimNode root);
  // Selects the component of that name as a type-20 entry.
  SimDocumentBuilder& Select(const std::string& component);
  // An entry of type 20 whose object the host gives as nothing.
  SimDocumentBuilder& SelectNothing();
  // A face: an entity that is not a component (type 2).
  SimDocumentBuilder& SelectFace();
  // Any raw entry: the component named, or a plain entity when absent.
  SimDocumentBuilder& SelectEntry(int32_t type,
                                  std::optional<std::string> component);
  // Features, oldest first.
  SimDocumentBuilder& Sketch(const std::string& name,
                             std::vector<Vector3> points);
  SimDocumentBuilder& CoordinateSystem(const std::string& name,
                                       const std::string& origin_sketch);
  SimDocumentBuilder& OtherFeature(const std::string& name);

  const SimDocumentSpec& Spec() const { return spec_; }
  // Makes the objects; `host` null: a fresh SimHost.
  SimSession Build(SimHostPtr host = nullptr) const;

 private:
  SimDocumentSpec spec_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_SIM_TESTING_SIM_DOCUMENT_BUILDER_H_
