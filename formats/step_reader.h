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

// Called with the fraction of the work done, from 0 to 1, never decreasing,
// and whether the solids are being triangulated by then (once they are, the
// rest of the work is triangulating).
using StepProgressFn = std::function<void(double fraction, bool triangulating)>;

constexpr double kStepFinestRelativeDeflection = 1e-5;

// One distinct part of the file: its solids and closed shells, measured once
// on the exact B-rep and shared by every instance of it. Coordinates are the
// part's own, in metres.
struct StepPart {
  // 0, 1, 2, ... in the order the parts are first met in the tree.
  int part_id = 0;
  // The product name of the part.
  std::string name;
  // Number of solids that form the body, closed shells included.
  int solid_count = 0;
  double volume_m3 = 0;
  // Centre of volume of all the part's solids together.
  Vector3 centroid_m;
  // The inertia tensor of the solids per unit density about `centroid_m`,
  // in m⁵: ∫ (|r|² 1 - r rᵀ) dV, products of inertia with their minus sign.
  Tensor3 inertia_m5{};
  // A triangulation of the solids' faces, outward facing; empty when the
  // options ask for none.
  TriangleList outline;
  // Filled for the part ReadStepPart returns: the notes of its file.
  std::vector<std::string> notes;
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
  // a part with neither a solid nor a closed shell (a surface or wireframe
  // part, which becomes a component without a body).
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
  // What the reader left out or changed, one sentence each naming the file
  // and the component: open surfaces beside solids not measured, parts
  // without a body, triangulations coarser than asked.
  std::vector<std::string> notes;
};

struct StepReadOptions {
  // Whether to triangulate the parts for their outlines.
  bool outline = true;
  // Largest distance between a triangle and the surface, in metres.
  double linear_deflection_m = 1e-4;
  // Largest angle between the normals of neighbouring triangles, radians.
  double angular_deflection_rad = 0.1;
  // The most triangles the file's placed outlines hold together (a part's
  // triangles count once for each of its instances), shared among its
  // parts, and the most one part's outline holds; a part asked to be
  // triangulated finer is coarsened to stay within its share.
  long triangle_budget = 500000;
  long part_triangle_budget = 100000;
  // Whether a part with neither a solid nor a closed shell is refused
  // rather than read as a component without a body.
  bool strict = false;
};

// Reads the assembly in the STEP file at `path`. A part's solids and closed
// shells (a closed shell, or shells that close together, is measured as the
// solid it bounds) form its body; open surfaces beside them are left out
// with a note; a part with no solid and no closed shell has no body, with a
// note, or is refused when `options.strict`. Outlines are triangulated at
// the options' deflections, coarsened where a part's size or the triangle
// budgets above ask, with a note. Raises the bad-input error, one line
// starting with the path and naming the component where there is one, when
// the file is not STEP, its data cannot be parsed (saying the line where
// parsing stopped, or the malformed entity), its shapes cannot be
// transferred, or a solid has a negative volume (inverted faces); the
// input/output error when the file cannot be opened or is not a regular
// file.
StepAssembly ReadStepAssembly(const std::string& path,
                              const StepProgressFn& progress = {},
                              const StepReadOptions& options = {});

// Reads a STEP file that holds exactly one part with a body (one instance
// of one part): the part as it lies in the file's coordinates, with the
// file's notes. Fails as ReadStepAssembly does, and with the bad-input error
// when the file holds no such part or more than one.
StepPart ReadStepPart(const std::string& path,
                      const StepProgressFn& progress = {},
                      const StepReadOptions& options = {});

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_STEP_READER_H_
