/*
 * Turns a path, a text or data in memory into a LoadedInput: a document tree with its bodies'
 * figures, triangles, notes and source. LoadInput picks the reader by extension, and
 * LoadAssemblyText takes the assembly reader's route for text from standard input. Both create a
 * geometry catalogue before reading, so that mesh files are measured through it, and end in
 * Finish, which collects its notes, stores it in the input and applies the density and selection
 * options. AssemblyInput and MeshInput only build the input; their caller applies options with
 * ApplyInputOptions.
 */
#include "app/input_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "app/sample_yacht.h"
#include "base/error.h"
#include "formats/assembly_file.h"
#include "formats/input_file.h"
#include "formats/mesh_units.h"
#include "mesh/mesh_measure.h"

#ifdef TARVENHOLM_HAVE_STEP
#include "formats/step_reader.h"
#include "host/sim/step_document.h"
#endif

namespace tarvenholm {

namespace fs = std::filesystem;

namespace {

// The dot stays in the result: "Hull.STL" gives ".stl". The characters pass as unsigned char
// because std::tolower is undefined for negative values, which plain char can hold for bytes
// outside ASCII.
std::string LowerExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return ext;
}

// Only the last extension goes: "boats/hull.v2.stl" gives "hull.v2".
std::string Stem(const std::string& path) {
  return fs::path(path).stem().string();
}

// The node itself counts as well as its descendants, so the root component can be selected by
// name.
void CollectNames(const SimNode& node, std::set<std::string>& names) {
  names.insert(node.name);
  for (const SimNode& child : node.children) CollectNames(child, names);
}

// A body whose figures are those of a closed mesh, read from `source`.
SimBodySpec MeshBody(const MeshProperties& mesh, SimBodySource source) {
  SimBodySpec body;
  body.centroid = mesh.centroid;
  body.volume = mesh.volume;
  body.area = mesh.area;
  body.shells = mesh.shells;
  body.source = std::move(source);
  return body;
}

// A bare mesh has no tree of its own, so one is made around it: "hull.stl" becomes a root "hull"
// with a single part "hull-1".
LoadedInput LoadStl(const std::string& path, const InputOptions& options,
                    GeometryCatalogue& catalogue,
                    const ProgressCallback& progress) {
  LoadedInput input;
  input.kind = InputKind::kStl;
  input.path = path;
  const std::string stem = Stem(path);

  // The lambda is called at once so that the progress scope ends with the measuring, before the
  // document is built.
  const MeshProperties mesh = [&] {
    ProgressScope reading(progress, path);
    return catalogue.MeasureMesh(
        path, options.mesh_units,
        [&](double fraction) { reading.Update(fraction); });
  }();

  SimNode part;
  part.name = stem + "-1";
  // The source keeps an absolute path with "." and ".." folded away by text alone, so it does not
  // depend on the working folder later. Symbolic links are not resolved.
  part.body = MeshBody(
      mesh,
      SimBodySource{"mesh", fs::absolute(path).lexically_normal().string(),
                    MeshUnitWord(options.mesh_units)});
  SimNode root;
  root.name = stem;
  root.children.push_back(std::move(part));

  input.model.title = stem;
  // The file gives no density. This value is also what ApplyInputOptions records as the input's
  // own before a density option replaces it.
  input.model.density = 1000;
  input.model.root = std::move(root);
  return input;
}

#ifdef TARVENHOLM_HAVE_STEP

// Unlike the mesh route this does not use the run's catalogue: the triangles go straight into
// input.meshes and the reader's notes into input.notes.
LoadedInput LoadStep(const std::string& path, const InputOptions& options,
                     const ProgressCallback& progress) {
  LoadedInput input;
  input.kind = InputKind::kStep;
  input.path = path;
  StepReadOptions read_options;
  read_options.outline = options.keep_geometry;
  read_options.strict = options.strict;
  // The progress function holds a reference to the scope, so both live inside this lambda and the
  // read finishes before the scope ends.
  const StepAssembly assembly = [&] {
    ProgressScope reading(progress, path);
    return ReadStepAssembly(path, StepProgressTo(reading), read_options);
  }();
  input.model = StepDocumentSpec(assembly, Stem(path),
                                 fs::absolute(path).lexically_normal().string(),
                                 1000, &input.meshes);
  input.notes = assembly.notes;
  return input;
}

// Lets an assembly file give a part as {"step": "part.step"}, read through
// the run's catalogue while it lasts.
void RegisterStepBodies(const std::shared_ptr<GeometryCatalogue>& catalogue) {
  // The registered function can outlast the load. A weak pointer keeps it from holding the
  // catalogue and its geometry in memory after the run has let go of them.
  std::weak_ptr<GeometryCatalogue> weak = catalogue;
  RegisterSimBodyKind("step", [weak](const std::string& path) {
    if (const std::shared_ptr<GeometryCatalogue> known = weak.lock())
      return known->StepBody(path);
    // Once the run's catalogue is gone, the file is read through a temporary one, which shares
    // nothing with other calls.
    return GeometryCatalogue().StepBody(path);
  });
}

#endif  // TARVENHOLM_HAVE_STEP

// The selection `options` gives in place of the document's, checked against
// the components `input` has; nothing changes when it gives none.
void ApplySelection(LoadedInput& input, const InputOptions& options) {
  // An absent list and an empty one differ: absent keeps the document's selection, while empty
  // clears it and adds nothing, which selects no component.
  if (options.select) {
    std::set<std::string> names;
    // Without a root the set stays empty, so any name asked for is refused.
    if (input.model.root) CollectNames(*input.model.root, names);
    input.model.selection.clear();
    for (const std::string& name : *options.select) {
      if (names.count(name) == 0) {
        // The message says "the file" when the input came from a file or standard input, and "it"
        // for the sample or an assembly in memory, where no file is involved.
        throw Error(ErrorKind::kBadInput,
                    InputName(input) + ": --select names the component \"" +
                        name + "\", which " +
                        (input.kind == InputKind::kJson ||
                                 input.kind == InputKind::kStandardInput ||
                                 input.kind == InputKind::kStep ||
                                 input.kind == InputKind::kStl
                             ? "the file"
                             : "it") +
                        " does not have.");
      }
      SimSelectionSpec entry;
      entry.component = name;
      input.model.selection.push_back(entry);
    }
  }
}

}  // namespace

// The name alone decides; the file is not opened. An empty path or one without an extension gives
// kJson, so a caller that means the sample must test for the empty path first.
InputKind InputKindOf(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".step" || ext == ".stp") return InputKind::kStep;
  if (ext == ".stl") return InputKind::kStl;
  return InputKind::kJson;
}

bool StepSupported() {
#ifdef TARVENHOLM_HAVE_STEP
  return true;
#else
  return false;
#endif
}

namespace {

// The triangles are moved, not copied, into shared read-only lists, so copies of a LoadedInput can
// refer to the same geometry. The map comes by value because its lists are emptied here.
ComponentMeshes Shared(std::map<std::string, TriangleList> meshes) {
  ComponentMeshes shared;
  for (auto& [name, triangles] : meshes)
    shared[name] = std::make_shared<const TriangleList>(std::move(triangles));
  return shared;
}

// Bodies without a source path, such as those given by their figures alone, add nothing, but their
// children are still visited.
void AddBodyFiles(const SimNode& node, std::set<std::string>& files) {
  if (node.body && !node.body->source.path.empty())
    files.insert(node.body->source.path);
  for (const SimNode& child : node.children) AddBodyFiles(child, files);
}

}  // namespace

// The overload with an error code keeps a failing path lookup from throwing. The set hands the
// names back sorted, not in the order of the tree.
std::vector<std::string> InputFiles(const LoadedInput& input) {
  std::set<std::string> files;
  std::error_code error;
  if (!input.path.empty())
    files.insert(fs::absolute(input.path, error).string());
  if (input.model.root) AddBodyFiles(*input.model.root, files);
  return {files.begin(), files.end()};
}

// The kind is tested before the path because standard input and memory have an empty path too and
// would otherwise be called the sample.
std::string InputName(const LoadedInput& input) {
  if (input.kind == InputKind::kStandardInput) return kStandardInputName;
  if (input.kind == InputKind::kMemory) {
    return input.model.title.empty()
               ? std::string("the assembly")
               : "the assembly \"" + input.model.title + "\"";
  }
  return input.path.empty() ? std::string("the sample assembly") : input.path;
}

namespace {

// Meshes an assembly file names, each measured once through `catalogue`,
// each parse reported to `progress`.
MeshMeasurer CatalogueMeasurer(GeometryCatalogue& catalogue,
                               const ProgressCallback& progress) {
  // Both arguments are captured by reference, so the measurer must not be kept beyond the reading
  // call it is made for.
  return [&catalogue, &progress](const std::string& mesh, LengthUnit unit) {
    // Started by the parse's first report: a mesh parsed before (another
    // component placing it) reports nothing.
    std::optional<ProgressScope> reading;
    return catalogue.MeasureMesh(mesh, unit, [&](double fraction) {
      if (!reading) reading.emplace(progress, mesh);
      reading->Update(fraction);
    });
  };
}

// Takes what the readers said of the geometry files they parsed (STL notes
// of a bare mesh, STEP notes of body files) and the catalogue into `input`,
// then `options`' density and selection.
void Finish(LoadedInput& input, std::shared_ptr<GeometryCatalogue> catalogue,
            const InputOptions& options) {
  // The reader's own notes stay in front and a sentence already present is not added again. This
  // has to come before the catalogue is moved away below.
  for (const std::string& note : catalogue->Notes()) {
    if (std::find(input.notes.begin(), input.notes.end(), note) ==
        input.notes.end())
      input.notes.push_back(note);
  }
  input.catalogue = std::move(catalogue);
  // Options come last, as a selection can be checked only against a finished component tree.
  ApplyInputOptions(input, options);
}

}  // namespace

LoadedInput LoadInput(const std::string& path, const InputOptions& options,
                      const ProgressCallback& progress) {
  LoadedInput input;
  auto catalogue = std::make_shared<GeometryCatalogue>(
      options.keep_geometry, options.threads, options.second_moments);
  catalogue->SetCheckOverlap(options.check_overlap);
  // Tested before the extension, which would send an empty path to the assembly reader. The kind
  // keeps its default, kSample.
  if (path.empty()) {
    SampleYacht yacht = MakeSampleYacht();
    input.model = std::move(yacht.document);
    input.meshes = Shared(std::move(yacht.meshes));
  } else {
    switch (InputKindOf(path)) {
      case InputKind::kStl:
        CheckInputFile(path, "mesh file");
        // The assignment replaces the whole input, so nothing set on it earlier would survive; the
        // catalogue is attached later, in Finish.
        input = LoadStl(path, options, *catalogue, progress);
        break;
      case InputKind::kStep:
#ifdef TARVENHOLM_HAVE_STEP
        CheckInputFile(path, "STEP file");
        input = LoadStep(path, options, progress);
#else
        throw Error(ErrorKind::kBadInput,
                    path +
                        ": this build of tarvenholm cannot read STEP files "
                        "(they need OpenCASCADE, which the Windows build "
                        "leaves out); use the Linux build.");
#endif
        break;
      // InputKindOf returns only kJson of these four; the others are listed so that the switch
      // names every kind.
      case InputKind::kJson:
      case InputKind::kSample:
      case InputKind::kMemory:
      case InputKind::kStandardInput:
#ifdef TARVENHOLM_HAVE_STEP
        // Registered before the file is read, since the reader may meet a STEP body on its way
        // through the tree.
        RegisterStepBodies(catalogue);
#endif
        input.model =
            ReadAssemblyFile(path, CatalogueMeasurer(*catalogue, progress));
        input.kind = InputKind::kJson;
        input.path = path;
        break;
    }
  }
  // The sample passes through here as well, so density and selection options apply to it like to a
  // file.
  Finish(input, std::move(catalogue), options);
  return input;
}

LoadedInput LoadAssemblyText(const std::string& text,
                             const InputOptions& options,
                             const ProgressCallback& progress) {
  auto catalogue = std::make_shared<GeometryCatalogue>(options.keep_geometry,
                                                       options.threads);
#ifdef TARVENHOLM_HAVE_STEP
  RegisterStepBodies(catalogue);
#endif
  LoadedInput input;
  input.kind = InputKind::kStandardInput;
  std::error_code error;
  // Relative paths in the text need a base folder. If the working folder cannot be found, "."
  // stands in for it instead of an exception.
  const fs::path folder = fs::current_path(error);
  input.model = ReadAssemblyText(text, kStandardInputName,
                                 error ? std::string(".") : folder.string(),
                                 CatalogueMeasurer(*catalogue, progress));
  Finish(input, std::move(catalogue), options);
  return input;
}

// The catalogue stays null here, and input_density and file_selection keep their defaults until
// ApplyInputOptions fills them from the model.
LoadedInput AssemblyInput(SimDocumentSpec model,
                          std::map<std::string, TriangleList> meshes) {
  LoadedInput input;
  input.kind = InputKind::kMemory;
  input.model = std::move(model);
  input.meshes = Shared(std::move(meshes));
  return input;
}

LoadedInput MeshInput(TriangleList triangles, const std::string& title) {
  SimDocumentSpec model;
  model.title = title;
  // Built first, with the title but no root, so that InputName can already head the measuring
  // errors: the title "Hull" gives: the assembly "Hull".
  LoadedInput input = AssemblyInput(model, {});
  MeshMeasure measure(InputName(input));
  for (const Triangle& triangle : triangles) measure.Add(triangle);
  const MeshProperties mesh = measure.Finish();

  SimNode part;
  part.name = title + "-1";
  // Its figures are the model's, its triangles the load's own.
  part.body = MeshBody(mesh, SimBodySource{"mass", "", ""});
  SimNode root;
  root.name = title;
  // The part is copied, not moved, because its name is still needed below as the key for its
  // triangles.
  root.children.push_back(part);
  input.model.root = std::move(root);
  // The triangles may be moved only now, after the loop above has measured them.
  input.meshes[part.name] =
      std::make_shared<const TriangleList>(std::move(triangles));
  input.notes = mesh.notes;
  return input;
}

// The input's own values are saved before they are replaced: a document at 500 with a density
// option of 1025 ends with input_density 500 and model.density 1025. Call it once per input, as a
// second call would record the first one's replacements as the input's own.
void ApplyInputOptions(LoadedInput& input, const InputOptions& options) {
  input.input_density = input.model.density;
  input.file_selection = input.model.selection;
  if (options.density) input.model.density = *options.density;
  ApplySelection(input, options);
}

#ifdef TARVENHOLM_HAVE_STEP
// Without a deflection both limits keep the reader's defaults; with one, both are set together, so
// a field left at 0 is passed on as 0.
StepReadOptions StepReadOptionsOf(
    const std::optional<StepDeflection>& deflection, bool strict) {
  StepReadOptions options;
  options.strict = strict;
  if (deflection) {
    options.linear_deflection_m = deflection->linear_m;
    options.angular_deflection_rad = deflection->angular_rad;
  }
  return options;
}

// The phase is set before the fraction, so that a triangulating report counts towards the new
// phase and not the one before it.
StepProgressFn StepProgressTo(ProgressScope& scope) {
  return [&scope](double fraction, bool triangulating) {
    if (triangulating) scope.SetPhase(ProgressEvent::Phase::kTriangulating);
    scope.Update(fraction);
  };
}
#endif

}  // namespace tarvenholm
