/*
 * Converts a parsed STEP assembly into a simulated document by copying its tree depth first,
 * keeping names, transforms and child order. The meshes map is filled during the same walk.
 */
#include "host/sim/step_document.h"

#include <utility>

namespace tarvenholm {

namespace {

SimNode NodeOf(const StepNode& step, const std::string& path,
               ComponentMeshes* meshes) {
  SimNode node;
  node.name = step.name;
  node.transform = step.transform;
  for (const StepNode& child : step.children) {
    node.children.push_back(NodeOf(child, path, meshes));
  }
  // Only a leaf gets a body; a node with children gets none even if it has a part.
  if (step.children.empty() && step.part) {
    SimBodySpec body;
    body.centroid = step.part->centroid_m;
    body.volume = step.part->volume_m3;
    body.source = SimBodySource{"step", path, ""};
    body.inertia.solid_m5 = step.part->inertia_m5;
    node.body = std::move(body);
    // The aliasing shared_ptr points at the outline but shares ownership of the whole part, so the
    // triangles outlive the assembly. A null map skips this.
    if (meshes && !step.part->outline.empty()) {
      (*meshes)[step.name] =
          std::shared_ptr<const TriangleList>(step.part, &step.part->outline);
    }
  }
  return node;
}

}  // namespace

SimDocumentSpec StepDocumentSpec(const StepAssembly& assembly,
                                 const std::string& title,
                                 const std::string& path, double density,
                                 ComponentMeshes* meshes) {
  SimDocumentSpec model;
  model.title = title;
  model.density = density;
  SimNode root;
  root.name = assembly.name.empty() ? title : assembly.name;
  for (const StepNode& component : assembly.components) {
    root.children.push_back(NodeOf(component, path, meshes));
  }
  // A root that shares its name with one of its components would hide it
  // from --select; the file's title is then the root's name.
  for (const SimNode& child : root.children) {
    // For example, root "Boat" holding a component "Boat", with title "Trial", becomes "Trial".
    if (child.name == root.name) root.name = title;
  }
  model.root = std::move(root);
  return model;
}

}  // namespace tarvenholm
