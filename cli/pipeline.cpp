#include "cli/pipeline.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/transform.h"
#include "cli/progress_line.h"
#include "formats/mesh_units.h"
#include "formats/stl_reader.h"
#include "mesh/placed_source.h"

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

std::shared_ptr<const TriangleSource> BodyGeometry::Source(
    const MeasuredBody& body) {
  if (!body.simulated) return nullptr;
  std::shared_ptr<const TriangleSource> part = PartTriangles(body);
  if (!part) return nullptr;
  return std::make_shared<const PlacedSource>(std::move(part), body.transform);
}

TriangleList BodyGeometry::Placed(const MeasuredBody& body) {
  const std::shared_ptr<const TriangleSource> source = Source(body);
  TriangleList placed;
  if (!source) return placed;
  placed.reserve(source->TriangleCount());
  for (size_t slice = 0; slice < source->SliceCount(); ++slice) {
    source->VisitSlice(slice, [&](const Triangle* t, size_t count) {
      placed.insert(placed.end(), t, t + count);
    });
  }
  return placed;
}

std::shared_ptr<const TriangleSource> BodyGeometry::PartTriangles(
    const MeasuredBody& body) {
  auto known = input_.meshes.find(body.component);
  if (known != input_.meshes.end()) {
    if (known->second.empty()) return nullptr;
    const std::string key = "component\n" + body.component;
    auto it = sources_.find(key);
    if (it == sources_.end()) {
      it = sources_
               .emplace(key,
                        std::make_shared<const TriangleListView>(known->second))
               .first;
    }
    return it->second;
  }
  const SimBodySource& source = body.source;
  if (source.path.empty()) return nullptr;
  if (source.kind == "mesh" && input_.catalogue) {
    const LengthUnit unit =
        MeshUnitOfWord(source.units).value_or(LengthUnit::kMetre);
    std::shared_ptr<const TriangleSource> mesh =
        input_.catalogue->MeshTriangles(source.path, unit);
    return mesh->TriangleCount() == 0 ? nullptr : mesh;
  }
  const std::string key =
      source.kind + "\n" + source.path + "\n" + source.units;
  auto it = sources_.find(key);
  if (it == sources_.end()) {
    it = sources_
             .emplace(key,
                      std::make_shared<const TriangleListSource>(Read(source)))
             .first;
  }
  return it->second->TriangleCount() == 0 ? nullptr : it->second;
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
    // The outline the load's read kept, when it was triangulated as asked.
    if (!deflection_ && input_.catalogue) {
      if (const auto outline = input_.catalogue->StepOutline(source.path))
        return *outline;
    }
    read_step_ = true;
    return ReadStepPart(source.path, {}, StepOptions(deflection_)).outline;
  }
#endif
  return {};
}

}  // namespace tarvenholm
