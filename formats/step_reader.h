// Reads STEP files with OpenCASCADE's document framework into a neutral tree
// of components and measured parts, in metres, for the simulated host.
//
// ReadStepAssembly and ReadStepPart have two definitions, one per binary,
// never linked together: step_reader.cpp (the library tarvenholm_step) reads
// the file with OpenCASCADE and goes into the STEP module
// tarvenholm-step.so and this folder's tests; step_module_loader.cpp (in
// tarvenholm_formats, Linux build) is what the program links: it loads the
// module on first use and calls that first definition through it
// (step_module.h). So the program's callers and the module share one
// declaration, while OpenCASCADE's libraries load only when a STEP file is
// read.

#ifndef TARVENHOLM_FORMATS_STEP_READER_H_
#define TARVENHOLM_FORMATS_STEP_READER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry.h"

namespace tarvenholm {

// Called with the fraction of the work done, from 0 to 1, never decreasing.
using StepProgressFn = std::function<void(double fraction)>;

// One distinct part of the file: its solids, measured once on the exact
// B-rep and shared by every instance of it. Coordinates are the part's own,
// in metres.
struct StepPart {
  // 0, 1, 2, ... in the order the parts are first met in the tree.
  int part_id = 0;
  // The product name of the part.
  std::string name;
  // Number of solids that form the body.
  int solid_count = 0;
  double volume_m3 = 0;
  // Centre of volume of all the part's solids together.
  Vector3 centroid_m;
  // A triangulation of the solids' faces, outward facing; empty when the
  // options ask for none.
  TriangleList outline;
};

struct StepNode {
  // The instance name, or the product name when the instance has none, made
  // unique within the file.
  std::string name;
  // The node's full placement in the coordinates of the top assembly, as
  // the host's GetXform gives it: rotation rows 0-8 (p' = p . R),
  // translation 9-11 in metres, scale 1 at 12, zeros at 13-15.
  std::vector<double> transform;
  // Sub-components, in file order; empty for a part instance.
  std::vector<StepNode> children;
  // The measured part of a part instance; null for an assembly node and for
  // a part without solids (a surface or wireframe part).
  std::shared_ptr<const StepPart> part;
};

struct StepAssembly {
  // The product name of the top assembly (or of the single part).
  std::string name;
  // The top-level components: the top assembly's instances, or one node
  // for a file that holds a single part.
  std::vector<StepNode> components;
  // Every distinct measured part, indexed by part_id.
  std::vector<std::shared_ptr<const StepPart>> parts;
};

struct StepReadOptions {
  // Whether to triangulate the parts for their outlines.
  bool outline = true;
  // Largest distance between a triangle and the surface, in metres.
  double linear_deflection_m = 1e-4;
  // Largest angle between the normals of neighbouring triangles, radians.
  double angular_deflection_rad = 0.1;
};

// Reads the assembly in the STEP file at `path`. Raises the bad-input error,
// with one line naming the file and the component, when the file is not
// STEP, its shapes cannot be transferred, it holds no solid, a part holds
// an open shell, or a solid has a negative volume (inverted faces); the
// input/output error when the file cannot be opened.
StepAssembly ReadStepAssembly(const std::string& path,
                              const StepProgressFn& progress = {},
                              const StepReadOptions& options = {});

// Reads a STEP file that holds exactly one part (one instance of one part):
// the part as it lies in the file's coordinates. Fails as ReadStepAssembly
// does, and with the bad-input error when the file holds more than one part.
StepPart ReadStepPart(const std::string& path,
                      const StepProgressFn& progress = {},
                      const StepReadOptions& options = {});

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_STEP_READER_H_
