/*
 * Converts between plain descriptions of an assembly document and the live simulated objects, in
 * both directions. BuildSimSession makes the document, then the component tree, then the selection
 * and the features, because later steps look up what earlier ones made; one SimHost is handed to
 * every object along the way. DescribeSimDocument walks the live objects back into a description,
 * leaving out what that form cannot name. The load and save functions join these two conversions
 * to the assembly file's reader and writer.
 */
#include "host/sim/sim_model.h"

#include <utility>

#include "formats/assembly_file.h"

namespace tarvenholm {

// Codes pass between descriptions and live objects as bare integers with no translation, so a
// mismatch has to stop the build here.
static_assert(kSpecSuppressed == kSuppressed &&
                  kSpecLightweight == kLightweight &&
                  kSpecResolved == kResolved &&
                  kSpecSelectionTypeComponent == kSelectionTypeComponent,
              "the assembly file's codes are the host's");

namespace {

SimComponentPtr MakeComponent(const SimNode& node, double density,
                              const SimHostPtr& host) {
  // A node's own density wins over the inherited one: with 1000 passed in, a node giving 2700 gets
  // 2700 and a node giving none gets 1000.
  SimDocumentPtr document =
      SimDocument::Create(host, node.name, node.density.value_or(density));
  document->SetMeasurable(node.measurable);
  SimBodyPtr body;
  if (node.body) {
    body = std::make_shared<SimBody>(host, "body of " + node.name,
                                     node.body->centroid, node.body->volume,
                                     node.body->mass, node.body->area);
    body->SetSource(node.body->source);
    body->SetShells(node.body->shells);
    body->SetInertia(node.body->inertia);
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

// Matches in depth-first order, children left to right, so the earliest of several equal names is
// returned. A null root or an unknown name gives null.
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
    // Children are pushed in reverse because the last one pushed is popped first: for children A
    // and B the stack holds B, A, so A and everything below it come before B.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return nullptr;
}

SimComponentPtr SimSession::Component(const std::string& name) const {
  if (!document) return nullptr;
  const SimComponentPtr& root = document->Root();
  if (!root) return nullptr;
  // The index is tied to the root by pointer. Holding indexed_root_ as a shared pointer keeps the
  // old root alive, so a new root can never reuse its address and pass for the indexed one.
  if (root != indexed_root_) {
    index_.clear();
    indexed_root_ = root;
    // Depth first, children in order, as FindSimComponent searches; the
    // first of a name stays.
    std::vector<SimComponentPtr> pending{root};
    while (!pending.empty()) {
      SimComponentPtr component = std::move(pending.back());
      pending.pop_back();
      if (!component) continue;
      // emplace leaves an existing key untouched, which is what keeps the first component of a
      // repeated name.
      index_.emplace(component->Name(), component);
      const auto& children = component->Children();
      pending.insert(pending.end(), children.rbegin(), children.rend());
    }
  }
  auto found = index_.find(name);
  if (found != index_.end()) return found->second;
  return FindSimComponent(root, name);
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
  // Must follow SetRoot, since names are resolved in the finished tree. Without a root, an entry
  // that names a component raises kBadInput.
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
        // Only features already added can be found, so a sketch has to come before the coordinate
        // systems that use its points.
        SimFeaturePtr sketch =
            session.document->FindFeature(feature.origin_sketch);
        SimSketchPointPtr origin;
        // A feature of that name which is not a 3D sketch leaves the origin null and ends in the
        // same error as a missing sketch or point.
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

namespace {

SimNode DescribeComponent(const SimComponent& component) {
  SimNode node;
  node.name = component.Name();
  node.state = component.State();
  node.transform = component.Transform();
  // The density is written out for each component that has a document, even where it was
  // inherited, so rebuilding does not depend on the file's density for it.
  if (const SimDocumentPtr& part = component.Document()) {
    node.measurable = part->Measurable();
    node.density = part->Density();
  }
  if (const SimBodyPtr& body = component.Body()) {
    SimBodySpec described;
    described.centroid = body->Centroid();
    described.volume = body->Volume();
    // Stays empty when the body fixes no mass, so a rebuilt body still derives it: volume 0.002 at
    // density 1000 gives 2.
    described.mass = body->FixedMass();
    described.area = body->Area();
    described.source = body->Source();
    described.inertia = body->Inertia();
    node.body = described;
  }
  for (const SimComponentPtr& child : component.Children()) {
    // Null children are dropped, so A, null, B is described as A, B.
    if (child) node.children.push_back(DescribeComponent(*child));
  }
  return node;
}

}  // namespace

SimDocumentSpec DescribeSimDocument(const SimDocument& document) {
  SimDocumentSpec model;
  model.title = document.Title();
  model.schema_link = document.SchemaLink();
  model.density = document.Density();
  if (document.Root()) model.root = DescribeComponent(*document.Root());
  for (const SimSelectionEntry& entry : document.Selection()) {
    auto component = std::dynamic_pointer_cast<SimComponent>(entry.object);
    if (component) {
      // The component is kept by name alone; on rebuilding, a name used twice resolves to the
      // first in depth-first order.
      model.selection.push_back({entry.type, component->Name()});
    } else if (!entry.object || entry.object->Kind() == "entity") {
      model.selection.push_back({entry.type, std::nullopt});
    }
  }
  for (const SimFeaturePtr& feature : document.Features()) {
    SimFeatureSpec described;
    described.name = feature->CurrentName();
    described.type = feature->Type();
    if (described.type == SimFeatureType::kSketch3D) {
      for (const SimSketchPointPtr& p : feature->Points()) {
        // Point names are not stored. They come back as Point1, Point2 and so on from the list
        // order, so this order must hold for origin_point to find the same point.
        described.points.push_back(p->At());
      }
    } else if (described.type == SimFeatureType::kCoordinateSystem) {
      const SimSketchPointPtr& origin = feature->Origin();
      // The point refers weakly to its sketch, so this is null when the sketch no longer exists as
      // well as when there is no origin.
      SimFeaturePtr sketch = origin ? origin->Sketch() : nullptr;
      if (sketch) {
        described.origin_sketch = sketch->CurrentName();
        described.origin_point = origin->Name();
      } else {
        // An origin the file cannot name: kept as a plain feature.
        described.type = SimFeatureType::kOther;
      }
    }
    model.features.push_back(std::move(described));
  }
  return model;
}

SimSession LoadAssemblyFile(const std::string& path, SimHostPtr host) {
  return BuildSimSession(ReadAssemblyFile(path), std::move(host));
}

std::string AssemblyFileText(const SimDocument& document,
                             const std::string& path) {
  // The description argument selects the overload for descriptions, so this does not call itself.
  return AssemblyFileText(DescribeSimDocument(document), path);
}

void SaveAssemblyFile(const SimDocument& document, const std::string& path) {
  SaveAssemblyFile(DescribeSimDocument(document), path);
}

}  // namespace tarvenholm
