// The files a study reads, its load stage: JSON
// assembly files, STEP assemblies (where the build has OpenCASCADE), bare
// STL meshes, and the built-in sample when no file is given. Each becomes a
// simulated document description, plus the geometry of the bodies it knows
// at once.

#ifndef TARVENHOLM_APP_INPUT_FILES_H_
#define TARVENHOLM_APP_INPUT_FILES_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/geometry_catalogue.h"
#include "app/progress.h"
#include "base/geometry.h"
#include "formats/stl_reader.h"
#include "host/sim/sim_model.h"

#ifdef TARVENHOLM_HAVE_STEP
#include "formats/step_reader.h"
#endif

namespace tarvenholm {

// How finely STEP solids are triangulated for their geometry.
struct StepDeflection {
  double linear_m = 0;     // largest distance from the surface, metres
  double angular_rad = 0;  // largest angle between neighbouring normals
};

// kMemory: an assembly handed to the study in memory, read from no file;
// kStandardInput: an assembly file's text read from standard input.
enum class InputKind { kSample, kJson, kStep, kStl, kMemory, kStandardInput };

// What an assembly read from standard input is called in messages, and
// its title when it gives none.
constexpr char kStandardInputName[] = "stdin";

// What the extension says the file is: ".step" and ".stp" STEP, ".stl" a
// mesh, in any case; anything else an assembly file.
InputKind InputKindOf(const std::string& path);

// Whether this build reads STEP files.
bool StepSupported();

struct InputOptions {
  // Replaces the document density (the density of parts without their own).
  std::optional<double> density;
  // The length unit of a bare STL file.
  LengthUnit mesh_units = LengthUnit::kMetre;
  // Replaces the document's selection when given: the components named,
  // or, for an empty list, none, so the whole assembly is measured whatever
  // the document selects (WholeAssembly()).
  std::optional<std::vector<std::string>> select;
  // Whether to keep the triangles of STEP parts and bare meshes.
  bool keep_geometry = false;
  // Whether a STEP part without a solid or closed shell is refused rather
  // than read as a component without a body.
  bool strict = false;
  // The threads that measure a large bare mesh, the calling thread
  // included.
  int threads = 1;
  // Whether each mesh is also checked for shells that overlap, with a note
  // of what was found (mesh/shell_overlap.h).
  bool check_overlap = false;
  // Whether measuring a mesh file gathers its second moments too, for the
  // bodies' inertia.
  bool second_moments = false;
};

struct LoadedInput {
  InputKind kind = InputKind::kSample;
  std::string path;  // empty for the sample
  SimDocumentSpec model;
  // The document density as the input gave it, before --density.
  double input_density = 1000;
  // The selection as the input gave it, before --select.
  std::vector<SimSelectionSpec> file_selection;
  // Triangles of bodies by component name, in their parts' coordinates.
  // Bodies read from mesh files (bare or named in an assembly file) are not
  // here; their source names the file, which the catalogue holds.
  ComponentMeshes meshes;
  // What the user should know about the input, one sentence each, headed
  // by the file ("hull.stl: the mesh is closed but not manifold: ..."):
  // what the readers left out or changed. Printed after the output.
  std::vector<std::string> notes;
  // The mesh and STEP files the load parsed, each once.
  std::shared_ptr<GeometryCatalogue> catalogue;
};

// The name the messages use for the input: the path, "the sample assembly",
// or for one in memory "the assembly" and its document's title in quotes.
std::string InputName(const LoadedInput& input);

// Every file the input reads or names: the input itself, and each mesh and
// STEP file its bodies come from, also those of components this run leaves
// out (suppressed, lightweight); absolute, each once.
std::vector<std::string> InputFiles(const LoadedInput& input);

// An assembly file's `text` as standard input gave it, its mesh and STEP
// paths relative to the working folder. Raises as LoadInput does, naming
// the input "stdin". Each long read is reported to `progress`.
LoadedInput LoadAssemblyText(const std::string& text,
                             const InputOptions& options,
                             const ProgressCallback& progress);

// An assembly in memory: `model`, and the triangles of its bodies by
// component name in their parts' coordinates, metres (the bodies' figures
// are the model's). Load options apply to it as to a file.
LoadedInput AssemblyInput(SimDocumentSpec model,
                          std::map<std::string, TriangleList> meshes);

// The selection that measures the whole assembly through its root
// component, whatever the document selects.
inline std::vector<std::string> WholeAssembly() { return {}; }

// One closed mesh in memory as an assembly titled `title`: a root of that
// name holding one part "<title>-1" whose body is the mesh (metres, its
// own coordinates), measured and checked as a bare STL file is. Raises
// kBadInput, headed by the assembly's name, for a mesh that does not bound
// a solid or has a coordinate that is not finite.
LoadedInput MeshInput(TriangleList triangles, const std::string& title);

// The document density and selection of `input` as it was read, then
// `options`' density and selection in their place. Raises kBadInput for a
// selected name that names no component.
void ApplyInputOptions(LoadedInput& input, const InputOptions& options);

// Reads the input (an empty path is the sample). Raises kBadInput or kIo
// with a message naming the file; a --select name that names no component
// of the document is kBadInput too. Each long read is reported to
// `progress`.
LoadedInput LoadInput(const std::string& path, const InputOptions& options,
                      const ProgressCallback& progress);

#ifdef TARVENHOLM_HAVE_STEP
// The STEP reader's options for a triangulation as `deflection` asks (the
// reader's default when none), refusing parts without a body when
// `strict`.
StepReadOptions StepReadOptionsOf(
    const std::optional<StepDeflection>& deflection, bool strict);

// The STEP reader's progress told to `scope`, the phase turning to
// triangulating when the reader's does. `scope` outlives the function.
StepProgressFn StepProgressTo(ProgressScope& scope);
#endif

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_INPUT_FILES_H_
