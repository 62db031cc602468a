#include "cli/pipeline.h"

#include <utility>

#include "base/transform.h"
#include "cli/processor_count.h"
#include "cli/progress_line.h"
#include "formats/mesh_units.h"
#include "formats/stl_reader.h"

#ifdef TARVENHOLM_HAVE_STEP
#include "formats/step_reader.h"
#include "host/sim/step_document.h"
#endif

namespace tarvenholm {

namespace {

#ifdef TARVENHOLM_HAVE_STEP
StepReadOptions StepOptions(const std::optional<StepDeflection>& deflection) {
  StepReadOptions options;
  if (deflection) {
    options.linear_deflection_m = deflection->linear_m;
    options.angular_deflection_rad = deflection->angular_rad;
  }
  return options;
}
#endif

}  // namespace

PipelineOptions PipelineOptionsOf(const MeasuringArgs& args) {
  PipelineOptions options;
  options.file = args.file;
  options.input.density = args.density;
  if (args.mesh_units) {
    options.input.mesh_units =
        MeshUnitOfWord(*args.mesh_units).value_or(LengthUnit::kMetre);
  }
  if (args.select_given) options.input.select = args.select;
  options.input.threads = ProcessorCount();
  options.flags.units = args.units;
  options.flags.decimals = args.decimals;
  options.flags.suppressed = args.suppressed;
  options.flags.lightweight = args.lightweight;
  return options;
}

MeasuredRun LoadAndMeasure(const PipelineOptions& options, std::ostream& err,
                           const ConsoleEnvironment& env) {
  const bool step_input =
      !options.file.empty() && InputKindOf(options.file) == InputKind::kStep;
  // A STEP assembly to be triangulated at another deflection is read for its
  // structure only at first.
  const bool triangulate_again = step_input && options.deflection;
  InputOptions input_options = options.input;
  input_options.keep_geometry = options.geometry && !triangulate_again;

  ProgressLine progress(err, env.stderr_is_terminal);
  MeasuredRun run;
  run.input = LoadInput(options.file, input_options, progress);
  run.deflection = options.deflection;
#ifdef TARVENHOLM_HAVE_STEP
  if (triangulate_again) {
    progress.Start(options.file);
    const StepAssembly assembly = ReadStepAssembly(
        options.file, [&](double fraction) { progress.Update(fraction); },
        StepOptions(options.deflection));
    progress.Erase();
    run.input.meshes.clear();
    StepDocumentSpec(assembly, run.input.model.title, options.file,
                     run.input.model.density, &run.input.meshes);
  }
#endif

  run.session = BuildSimSession(run.input.model);
  run.session.host->SetRecording(false);
  run.measurement = MeasureWithAddin(run.session, options.flags, env);
  return run;
}

BodyGeometry::BodyGeometry(const MeasuredRun& run)
    : input_(run.input), deflection_(run.deflection) {}

TriangleList BodyGeometry::Placed(const MeasuredBody& body) {
  if (!body.simulated) return {};
  const TriangleList* triangles = PartTriangles(body);
  if (!triangles) return {};
  TriangleList placed = *triangles;
  for (Triangle& t : placed) {
    TransformPoint(t.A, body.transform);
    TransformPoint(t.B, body.transform);
    TransformPoint(t.C, body.transform);
  }
  return placed;
}

const TriangleList* BodyGeometry::PartTriangles(const MeasuredBody& body) {
  auto known = input_.meshes.find(body.component);
  if (known != input_.meshes.end()) {
    return known->second.empty() ? nullptr : &known->second;
  }
  const SimBodySource& source = body.source;
  if (source.path.empty()) return nullptr;
  const std::string key =
      source.kind + "\n" + source.path + "\n" + source.units;
  auto it = read_.find(key);
  if (it == read_.end()) it = read_.emplace(key, Read(source)).first;
  return it->second.empty() ? nullptr : &it->second;
}

TriangleList BodyGeometry::Read(const SimBodySource& source) {
  if (source.kind == "mesh") {
    const LengthUnit unit =
        MeshUnitOfWord(source.units).value_or(LengthUnit::kMetre);
    TriangleList triangles;
    ReadStlTriangles(
        source.path, LengthUnitScale(unit),
        [&](const Triangle& t, int64_t) { triangles.push_back(t); });
    return triangles;
  }
#ifdef TARVENHOLM_HAVE_STEP
  if (source.kind == "step") {
    read_step_ = true;
    return ReadStepPart(source.path, {}, StepOptions(deflection_)).outline;
  }
#endif
  return {};
}

}  // namespace tarvenholm
