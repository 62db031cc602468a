#include "cli/pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/transform.h"
#include "cli/command_line.h"
#include "cli/processor_count.h"
#include "cli/progress_line.h"
#include "formats/mesh_units.h"
#include "formats/printable_text.h"
#include "formats/stl_reader.h"
#include "mesh/placed_source.h"

#ifdef TARVENHOLM_HAVE_STEP
#include "formats/step_reader.h"
#include "host/sim/step_document.h"
#endif

namespace tarvenholm {

namespace {

#ifdef TARVENHOLM_HAVE_STEP
StepReadOptions StepOptions(const std::optional<StepDeflection>& deflection,
                            bool strict) {
  StepReadOptions options;
  options.strict = strict;
  if (deflection) {
    options.linear_deflection_m = deflection->linear_m;
    options.angular_deflection_rad = deflection->angular_rad;
  }
  return options;
}
#endif

bool Fits16(int64_t value) {
  return value >= std::numeric_limits<int16_t>::min() &&
         value <= std::numeric_limits<int16_t>::max();
}

// Whether the add-in's 16-bit counts cannot hold this component's own
// figures: its state code, or the index of its last child.
bool Overflows16(const SimNode& node) {
  return !Fits16(node.state) ||
         !Fits16(static_cast<int64_t>(node.children.size()));
}

// The component of an overflow: the one the add-in read last when its own
// state or number of children is out of range, else its parent when that
// holds too many children (the add-in fails stepping past the last child);
// empty when neither (too many bodies in all, say: no one component).
std::string OverflowComponent(const SimDocumentSpec& model,
                              const std::string& last) {
  if (!model.root || last.empty()) return "";
  // Iterative, with each node's parent, so a deep tree cannot exhaust the
  // stack.
  std::vector<std::pair<const SimNode*, const SimNode*>> pending{
      {&*model.root, nullptr}};
  while (!pending.empty()) {
    const auto [node, parent] = pending.back();
    pending.pop_back();
    if (node->name == last) {
      if (Overflows16(*node)) return node->name;
      if (parent && Overflows16(*parent)) return parent->name;
      return "";
    }
    for (const SimNode& child : node->children)
      pending.push_back({&child, node});
  }
  return "";
}

// "boat.json: ", or "boat.json (component \"Keel\"): " for an error raised
// from what one component gave: a state or number of children out of the
// add-in's 16-bit range, a non-finite figure of its own, an array shorter
// than asked for, an object of the wrong kind or none.
std::string FailureContext(const MeasuredRun& run, const Error& error) {
  std::string context = InputName(run.input);
  const SimHostPtr& host = run.session.host;
  std::string component;
  if (host) {
    switch (error.kind()) {
      case ErrorKind::kOverflow:
        component = OverflowComponent(run.input.model, host->LastComponent());
        break;
      case ErrorKind::kSubscript:
      case ErrorKind::kTypeMismatch:
      case ErrorKind::kObjectRequired:
        component = host->LastComponent();
        break;
      case ErrorKind::kFloatingPoint:
        component = host->NonFiniteComponent();
        break;
      default:
        break;
    }
  }
  if (!component.empty()) {
    context += " (component \"" + Printable(component) + "\")";
  }
  return context + ": ";
}

}  // namespace

std::optional<StepDeflection> ParseStepDeflection(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::optional<double> linear = PositiveDecimal(text.substr(0, comma));
  const std::optional<double> angular = PositiveDecimal(text.substr(comma + 1));
  if (!linear || !angular) return std::nullopt;
  return StepDeflection{*linear, *angular};
}

PipelineOptions PipelineOptionsOf(const MeasuringArgs& args) {
  PipelineOptions options;
  options.file = args.file;
  options.input.density = args.density;
  if (args.mesh_units) {
    options.input.mesh_units =
        MeshUnitOfWord(*args.mesh_units).value_or(LengthUnit::kMetre);
  }
  if (args.select_given) options.input.select = args.select;
  options.input.strict = args.strict;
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
  run.progress_err = &err;
  run.progress_on_terminal = env.stderr_is_terminal;
#ifdef TARVENHOLM_HAVE_STEP
  if (triangulate_again) {
    progress.Start(options.file);
    const StepAssembly assembly = ReadStepAssembly(
        options.file, [&](double fraction) { progress.Update(fraction); },
        StepOptions(options.deflection, options.input.strict));
    progress.Erase();
    run.input.meshes.clear();
    StepDocumentSpec(assembly, run.input.model.title, options.file,
                     run.input.model.density, &run.input.meshes);
    // The same notes as the first read's, with the triangulation's.
    run.input.notes = assembly.notes;
  }
#endif
  *run.notes = run.input.notes;

  // The add-in's messages name neither the file nor the component (its
  // message box shows them in the host, beside the document); the console
  // line gains both.
  try {
    run.session = BuildSimSession(run.input.model);
    run.session.host->SetRecording(false);
    run.measurement = MeasureWithAddin(run.session, options.flags, env);
  } catch (const Error& error) {
    // What the readers left out may be why nothing could be measured.
    WriteNotes(run, err);
    // A stored setting the add-in cannot use names the settings file, which
    // is that message's file.
    const std::string message = error.what();
    if (message.rfind(SettingsPath() + ": ", 0) == 0) throw;
    throw Error(error.kind(), FailureContext(run, error) + message,
                error.cause());
  } catch (...) {
    WriteNotes(run, err);
    throw;
  }
  return run;
}

void WriteNotes(const MeasuredRun& run, std::ostream& err) {
  for (const std::string& note : *run.notes) {
    err << "tarvenholm: note: " << note << "\n";
  }
}

namespace {

// A source's triangles with their winding turned.
class TurnedSource : public TriangleSource {
 public:
  explicit TurnedSource(std::shared_ptr<const TriangleSource> source)
      : source_(std::move(source)) {}
  size_t TriangleCount() const override { return source_->TriangleCount(); }
  size_t SliceCount() const override { return source_->SliceCount(); }
  void VisitSlice(size_t slice, const Visitor& visit) const override {
    source_->VisitSlice(slice, [&](const Triangle* t, size_t count) {
      std::vector<Triangle> turned(t, t + count);
      for (Triangle& one : turned) std::swap(one.B, one.C);
      visit(turned.data(), turned.size());
    });
  }

 private:
  std::shared_ptr<const TriangleSource> source_;
};

// The determinant of a placement's rotation, or nothing when it is not
// orthogonal to within rounding.
std::optional<double> RigidDeterminant(const std::vector<double>& xform) {
  if (xform.size() < 9) return 1.0;
  const double* r = xform.data();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double dot = r[3 * i] * r[3 * j] + r[3 * i + 1] * r[3 * j + 1] +
                         r[3 * i + 2] * r[3 * j + 2];
      if (!(std::abs(dot - (i == j ? 1 : 0)) <= 1e-9)) return std::nullopt;
    }
  }
  return r[0] * (r[4] * r[8] - r[5] * r[7]) -
         r[1] * (r[3] * r[8] - r[5] * r[6]) +
         r[2] * (r[3] * r[7] - r[4] * r[6]);
}

}  // namespace

BodyGeometry::BodyGeometry(const MeasuredRun& run)
    : run_(run), input_(run.input), deflection_(run.deflection) {}

std::shared_ptr<const TriangleSource> BodyGeometry::Source(
    const MeasuredBody& body) {
  if (!body.simulated) return nullptr;
  std::shared_ptr<const TriangleSource> part = PartTriangles(body);
  if (!part) return nullptr;
  return std::make_shared<const PlacedSource>(std::move(part), body.transform);
}

std::shared_ptr<const TriangleSource> BodyGeometry::Floating(
    const MeasuredBody& body, const std::string& command) {
  if (!body.simulated) return nullptr;
  const std::vector<double>& xform = body.transform;
  const double scale = xform.size() > 12 ? xform[12] : 1;
  if (scale != 1) {
    char figure[40];
    std::snprintf(figure, sizeof figure, "%.15g", scale);
    throw Error(ErrorKind::kBadInput,
                InputName(input_) + ": component \"" + body.component +
                    "\" is placed with a scale of " + figure + "; " + command +
                    " needs unscaled placements, since the measured volume "
                    "is not scaled with the geometry.");
  }
  const std::optional<double> determinant = RigidDeterminant(xform);
  if (!determinant) {
    throw Error(ErrorKind::kBadInput,
                InputName(input_) + ": component \"" + body.component +
                    "\" is placed with a rotation that is not orthogonal (it "
                    "stretches or shears the geometry); " +
                    command +
                    " needs rigid placements, since the measured volume is "
                    "not changed with the geometry.");
  }
  std::shared_ptr<const TriangleSource> placed = Source(body);
  if (placed && *determinant < 0)
    return std::make_shared<const TurnedSource>(std::move(placed));
  return placed;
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
    std::ostream null_stream(nullptr);
    ProgressLine progress(run_.progress_err ? *run_.progress_err : null_stream,
                          run_.progress_err && run_.progress_on_terminal);
    progress.Start(source.path);
    StepPart part = ReadStepPart(
        source.path, [&](double fraction) { progress.Update(fraction); },
        StepOptions(deflection_, false));
    progress.Erase();
    std::vector<std::string>& notes = *run_.notes;
    for (const std::string& note : part.notes) {
      if (std::find(notes.begin(), notes.end(), note) == notes.end())
        notes.push_back(note);
    }
    return std::move(part.outline);
  }
#endif
  return {};
}

}  // namespace tarvenholm
