#include "host/sim/sim_model.h"

#include <utility>

namespace tarvenholm {

SimNode SimNode::State(int32_t code) const {
  SimNode copy = *this;
  copy.state = code;
  return copy;
}

SimNode SimNode::Transform(std::vector<double> values) const {
  SimNode copy = *this;
  copy.transform = std::move(values);
  return copy;
}

SimNode SimNode::Density(double kg_per_m3) const {
  SimNode copy = *this;
  copy.density = kg_per_m3;
  return copy;
}

SimNode SimNode::Measurable(bool on) const {
  SimNode copy = *this;
  copy.measurable = on;
  return copy;
}

namespace {

SimComponentPtr MakeComponent(const SimNode& node, double density,
                              const SimHostPtr& host) {
  SimDocumentPtr document =
      SimDocument::Create(host, node.name, node.density.value_or(density));
  document->SetMeasurable(node.measurable);
  SimBodyPtr body;
  if (node.body) {
    body = std::make_shared<SimBody>(host, "body of " + node.name,
                                     node.body->centroid, node.body->volume,
                                     node.body->mass, node.body->area);
    body->SetSource(node.body->source);
  }
  auto component = std::make_shared<SimComponent>(
      host, node.name, node.state, document, body, node.transform);
  // Parts of a sub-assembly inherit the file's density, not the
  // sub-assembly's own.
  for (const SimNode& child : node.children) {
    component->AddChild(MakeComponent(child, density, host));
  }
  return component;
}

}  // namespace

SimComponentPtr FindSimComponent(const SimComponentPtr& root,
                                 const std::string& name) {
  if (!root) return nullptr;
  // Iterative, so a deep tree cannot exhaust the stack.
  std::vector<SimComponentPtr> pending{root};
  while (!pending.empty()) {
    SimComponentPtr component = pending.back();
    pending.pop_back();
    if (!component) continue;
    if (component->Name() == name) return component;
    const auto& children = component->Children();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return nullptr;
}

SimComponentPtr SimSession::Component(const std::string& name) const {
  return document ? FindSimComponent(document->Root(), name) : nullptr;
}

SimSession BuildSimSession(const SimDocumentSpec& model, SimHostPtr host) {
  if (!host) host = std::make_shared<SimHost>();
  SimSession session;
  session.host = host;
  session.document = SimDocument::Create(host, model.title, model.density);
  session.document->SetSchemaLink(model.schema_link);
  if (model.root) {
    session.document->SetRoot(MakeComponent(*model.root, model.density, host));
  }
  for (const SimSelectionSpec& selection : model.selection) {
    SimSelectionEntry entry;
    entry.type = selection.type;
    if (selection.component) {
      entry.object = session.Component(*selection.component);
      if (!entry.object) {
        throw Error(ErrorKind::kBadInput,
                    "The selection names the component '" +
                        *selection.component +
                        "', which the document does not have.");
      }
    } else if (selection.type != kSelectionTypeComponent) {
      entry.object = std::make_shared<SimObject>(
          host, "entity", "entity of type " + std::to_string(selection.type));
    }
    session.document->AddSelection(entry);
  }
  for (const SimFeatureSpec& feature : model.features) {
    switch (feature.type) {
      case SimFeatureType::kSketch3D:
        session.document->AddSketch(feature.name, feature.points);
        break;
      case SimFeatureType::kCoordinateSystem: {
        SimFeaturePtr sketch =
            session.document->FindFeature(feature.origin_sketch);
        SimSketchPointPtr origin;
        if (sketch && sketch->Type() == SimFeatureType::kSketch3D) {
          origin = sketch->FindPoint(feature.origin_point);
        }
        if (!origin) {
          throw Error(ErrorKind::kBadInput,
                      "The coordinate system '" + feature.name +
                          "' has its origin at '" + feature.origin_point + "@" +
                          feature.origin_sketch +
                          "', which is not a point of a 3D sketch.");
        }
        session.document->AddCoordinateSystem(feature.name, origin);
        break;
      }
      case SimFeatureType::kOther:
        session.document->AddOtherFeature(feature.name);
        break;
    }
  }
  session.application = std::make_shared<SimApplication>(host);
  session.application->SetActiveDocument(session.document);
  return session;
}

}  // namespace tarvenholm
