/*
 * Free functions make SimNode trees by value, and the builder gathers one such tree, a title, a
 * density, selection entries and features into a single spec. The setters only fill that spec and
 * return the builder itself, so a chain begun on a temporary must reach Build within the same full
 * expression. No session is made until Build passes the spec on.
 */
#include "host/sim/testing/sim_document_builder.h"

#include <utility>

namespace tarvenholm {

SimNode Part(const std::string& name, const Vector3& centroid, double volume,
             std::optional<double> mass) {
  SimNode node;
  node.name = name;
  SimBodySpec body;
  body.centroid = centroid;
  body.volume = volume;
  // An absent mass stays absent in the spec; no density is applied here.
  body.mass = mass;
  node.body = body;
  return node;
}

SimNode BodilessPart(const std::string& name) {
  SimNode node;
  node.name = name;
  return node;
}

SimNode Assembly(const std::string& name, std::vector<SimNode> children) {
  SimNode node;
  node.name = name;
  node.children = std::move(children);
  return node;
}

SimDocumentBuilder::SimDocumentBuilder(std::string title) {
  spec_.title = std::move(title);
}

SimDocumentBuilder& SimDocumentBuilder::Density(double kg_per_m3) {
  // A second call replaces the density, as with Root, whereas selections and features accumulate
  // in call order.
  spec_.density = kg_per_m3;
  return *this;
}

SimDocumentBuilder& SimDocumentBuilder::Root(SimNode root) {
  spec_.root = std::move(root);
  return *this;
}

SimDocumentBuilder& SimDocumentBuilder::Select(const std::string& component) {
  return SelectEntry(kSelectionTypeComponent, component);
}

SimDocumentBuilder& SimDocumentBuilder::SelectNothing() {
  // Both this entry and SelectFace's carry no name, so the type alone tells them apart.
  return SelectEntry(kSelectionTypeComponent, std::nullopt);
}

SimDocumentBuilder& SimDocumentBuilder::SelectFace() {
  return SelectEntry(kSimSelectionTypeFace, std::nullopt);
}

SimDocumentBuilder& SimDocumentBuilder::SelectEntry(
    int32_t type, std::optional<std::string> component) {
  spec_.selection.push_back(SimSelectionSpec{type, std::move(component)});
  return *this;
}

SimDocumentBuilder& SimDocumentBuilder::Sketch(const std::string& name,
                                               std::vector<Vector3> points) {
  SimFeatureSpec feature;
  feature.name = name;
  feature.type = SimFeatureType::kSketch3D;
  feature.points = std::move(points);
  spec_.features.push_back(std::move(feature));
  return *this;
}

SimDocumentBuilder& SimDocumentBuilder::CoordinateSystem(
    const std::string& name, const std::string& origin_sketch) {
  SimFeatureSpec feature;
  feature.name = name;
  feature.type = SimFeatureType::kCoordinateSystem;
  // The sketch is referred to by name only, and this call does not look it up among the features.
  feature.origin_sketch = origin_sketch;
  spec_.features.push_back(std::move(feature));
  return *this;
}

SimDocumentBuilder& SimDocumentBuilder::OtherFeature(const std::string& name) {
  SimFeatureSpec feature;
  feature.name = name;
  feature.type = SimFeatureType::kOther;
  spec_.features.push_back(std::move(feature));
  return *this;
}

SimSession SimDocumentBuilder::Build(SimHostPtr host) const {
  // The spec is const here and stays intact, so one builder can build repeatedly, with more
  // setters called in between.
  return BuildSimSession(spec_, std::move(host));
}

}  // namespace tarvenholm
