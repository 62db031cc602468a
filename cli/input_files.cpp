/*
 * Turns a command-line path into a LoadedInput holding a model and, where the source gives them,
 * meshes and notes. An empty path takes the built-in sample; otherwise the extension picks the
 * reader for STL, STEP or JSON. Whichever branch ran, the model's own density and selection are
 * saved before the options replace them. STEP reading is compiled in only with
 * TARVENHOLM_HAVE_STEP. In that build a JSON assembly can hold STEP bodies, whose notes reach
 * LoadInput through one static list, so JSON loads must run one at a time.
 */
#include "cli/input_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>
#include <utility>

#include "base/error.h"
#include "cli/sample_yacht.h"
#include "formats/assembly_file.h"
#include "formats/input_file.h"
#include "formats/mesh_units.h"

#ifdef TARVENHOLM_HAVE_STEP
#include "formats/step_reader.h"
#include "host/sim/step_document.h"
#endif

namespace tarvenholm {

namespace fs = std::filesystem;

namespace {

std::string LowerExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  // std::tolower is defined only for unsigned char values and EOF, so the unsigned parameter keeps
  // bytes above 127 from arriving as negative numbers.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return ext;
}

std::string Stem(const std::string& path) {
  return fs::path(path).stem().string();
}

void CollectNames(const SimNode& node, std::set<std::string>& names) {
  names.insert(node.name);
  for (const SimNode& child : node.children) CollectNames(child, names);
}

// Wraps one mesh in a two-level model: "hull.stl" gives a root "hull" whose single child "hull-1"
// carries the body.
LoadedInput LoadStl(const std::string& path, const InputOptions& options,
                    ProgressLine& progress) {
  LoadedInput input;
  input.kind = InputKind::kStl;
  input.path = path;
  const std::string stem = Stem(path);

  progress.Start(path);
  MeshOptions mesh_options;
  mesh_options.threads = options.threads;
  mesh_options.progress = [&](double fraction) {
    // Stays below 1 so that the line does not show a finished load while the reader is still
    // working.
    progress.Update(std::min(0.99, fraction));
  };
  MeshProperties mesh;
  TriangleList triangles;
  // Without keep_geometry the mesh is only measured and `triangles` stays empty.
  if (!options.keep_geometry) {
    mesh = MeasureStl(path, options.mesh_units, mesh_options);
  } else {
    StlMesh read = ReadStl(path, options.mesh_units, mesh_options);
    mesh = std::move(read.properties);
    triangles = std::move(read.triangles);
  }
  progress.Erase();
  input.notes = mesh.notes;

  SimBodySpec body;
  body.centroid = mesh.centroid;
  body.volume = mesh.volume;
  body.area = mesh.area;
  // The absolute path keeps naming the same file from another working directory; lexically_normal
  // folds "." and ".." as text, without following symbolic links.
  body.source =
      SimBodySource{"mesh", fs::absolute(path).lexically_normal().string(),
                    MeshUnitWord(options.mesh_units)};
  SimNode part;
  part.name = stem + "-1";
  part.body = std::move(body);
  SimNode root;
  root.name = stem;
  root.children.push_back(std::move(part));

  input.model.title = stem;
  input.model.density = 1000;
  input.model.root = std::move(root);
  // The key must match part.name above, as it is what ties the triangles to their component.
  if (options.keep_geometry) input.meshes[stem + "-1"] = std::move(triangles);
  return input;
}

#ifdef TARVENHOLM_HAVE_STEP

LoadedInput LoadStep(const std::string& path, const InputOptions& options,
                     ProgressLine& progress) {
  LoadedInput input;
  input.kind = InputKind::kStep;
  input.path = path;
  StepReadOptions read_options;
  read_options.outline = options.keep_geometry;
  read_options.strict = options.strict;
  progress.Start(path);
  const StepAssembly assembly = ReadStepAssembly(
      path, [&](double fraction) { progress.Update(fraction); }, read_options);
  progress.Erase();
  input.model = StepDocumentSpec(assembly, Stem(path),
                                 fs::absolute(path).lexically_normal().string(),
                                 1000, &input.meshes);
  input.notes = assembly.notes;
  return input;
}

// The notes of the body STEP files an assembly file's load read, each once.
std::vector<std::string>& StepBodyNotes() {
  // The registered reader is given only a path and returns only a body, so its notes travel
  // through this list.
  static std::vector<std::string> notes;
  return notes;
}

// Lets an assembly file give a part as {"step": "part.step"}.
void RegisterStepBodies() {
  // A static initialiser runs once per process, so loading several assembly files still registers
  // the kind a single time.
  static const bool registered = [] {
    RegisterSimBodyKind("step", [](const std::string& path) {
      StepReadOptions read_options;
      read_options.outline = false;
      const StepPart part = ReadStepPart(path, {}, read_options);
      std::vector<std::string>& notes = StepBodyNotes();
      for (const std::string& note : part.notes) {
        if (std::find(notes.begin(), notes.end(), note) == notes.end())
          notes.push_back(note);
      }
      SimBodySpec body;
      body.centroid = part.centroid_m;
      body.volume = part.volume_m3;
      return body;
    });
    return true;
  }();
  (void)registered;
}

#endif  // TARVENHOLM_HAVE_STEP

}  // namespace

// Goes by the extension alone, without opening the file. Any other ending, or none, counts as
// JSON, and kSample is never returned.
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

std::string InputName(const LoadedInput& input) {
  return input.path.empty() ? std::string("the sample assembly") : input.path;
}

LoadedInput LoadInput(const std::string& path, const InputOptions& options,
                      ProgressLine& progress) {
  LoadedInput input;
  if (path.empty()) {
    SampleYacht yacht = MakeSampleYacht();
    input.model = std::move(yacht.document);
    input.meshes = std::move(yacht.meshes);
  } else {
    switch (InputKindOf(path)) {
      case InputKind::kStl:
        CheckInputFile(path, "mesh file");
        input = LoadStl(path, options, progress);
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
      case InputKind::kJson:
      case InputKind::kSample:
#ifdef TARVENHOLM_HAVE_STEP
        RegisterStepBodies();
        // An earlier load that threw partway may have left its notes here.
        StepBodyNotes().clear();
#endif
        input.model = ReadAssemblyFile(path);
#ifdef TARVENHOLM_HAVE_STEP
        input.notes = std::move(StepBodyNotes());
        // A moved-from vector has unspecified contents, so it is emptied explicitly.
        StepBodyNotes().clear();
#endif
        input.kind = InputKind::kJson;
        input.path = path;
        break;
    }
  }
  // Saved before the overrides below, so the input's own values stay available beside the ones in
  // force.
  input.input_density = input.model.density;
  input.file_selection = input.model.selection;
  if (options.density) input.model.density = *options.density;

  if (options.select) {
    std::set<std::string> names;
    if (input.model.root) CollectNames(*input.model.root, names);
    // The option replaces the file's selection instead of adding to it: an empty list clears it,
    // and a name given twice is entered twice.
    input.model.selection.clear();
    for (const std::string& name : *options.select) {
      if (names.count(name) == 0) {
        throw Error(ErrorKind::kBadInput,
                    InputName(input) + ": --select names the component \"" +
                        name + "\", which " +
                        (input.path.empty() ? "it" : "the file") +
                        " does not have.");
      }
      SimSelectionSpec entry;
      entry.component = name;
      input.model.selection.push_back(entry);
    }
  }
  return input;
}

}  // namespace tarvenholm
