#include "app/study.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/inertia.h"
#include "formats/assembly_file.h"
#include "formats/printable_text.h"

#ifdef TARVENHOLM_HAVE_STEP
#include "formats/step_reader.h"
#include "host/sim/step_document.h"
#endif

namespace tarvenholm {

namespace {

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
// add-in's 16-bit range, a non-finite figure of its own or one that
// overflows the totals (`fault_component`), an array shorter than asked
// for, an object of the wrong kind or none.
std::string FailureContext(const LoadedInput& input, const SimSession& session,
                           const Error& error,
                           const std::string& fault_component) {
  std::string context = InputName(input);
  const SimHostPtr& host = session.host;
  std::string component;
  if (host) {
    switch (error.kind()) {
      case ErrorKind::kOverflow:
        component = OverflowComponent(input.model, host->LastComponent());
        break;
      case ErrorKind::kSubscript:
      case ErrorKind::kTypeMismatch:
      case ErrorKind::kObjectRequired:
        component = host->LastComponent();
        break;
      case ErrorKind::kFloatingPoint:
        component = host->NonFiniteComponent();
        if (component.empty()) component = fault_component;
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

// Puts the document density the file gave back in place of a density given
// for the run, on the assembly and on every part that inherited it, so a
// save writes only what the measurement changed.
void RestoreDensity(const LoadedInput& input, const SimSession& session) {
  if (input.model.density == input.input_density) return;
  session.document->SetDensity(input.input_density);
  std::vector<const SimNode*> stack;
  if (input.model.root) stack.push_back(&*input.model.root);
  while (!stack.empty()) {
    const SimNode* node = stack.back();
    stack.pop_back();
    for (const SimNode& child : node->children) stack.push_back(&child);
    if (node->density) continue;
    SimComponentPtr component = session.Component(node->name);
    if (component && component->Document() &&
        component->Document() != session.document) {
      component->Document()->SetDensity(input.input_density);
    }
  }
}

}  // namespace

Study::Study(StudyOptions options) : options_(std::move(options)) {}

Study::~Study() = default;

void Study::Load() {
  const bool step_input =
      !options_.file.empty() && InputKindOf(options_.file) == InputKind::kStep;
  // A STEP assembly to be triangulated at another deflection is read for its
  // structure only at first.
  const bool triangulate_again = step_input && options_.deflection;
  InputOptions input_options = options_.input;
  input_options.keep_geometry = options_.geometry && !triangulate_again;
  input_options.second_moments = options_.inertia;

  LoadedInput input =
      options_.file_text
          ? LoadAssemblyText(*options_.file_text, input_options,
                             options_.progress)
          : LoadInput(options_.file, input_options, options_.progress);
#ifdef TARVENHOLM_HAVE_STEP
  if (triangulate_again) {
    const StepAssembly assembly = [&] {
      ProgressScope reading(options_.progress, options_.file);
      return ReadStepAssembly(
          options_.file, StepProgressTo(reading),
          StepReadOptionsOf(options_.deflection, options_.input.strict));
    }();
    input.meshes.clear();
    StepDocumentSpec(assembly, input.model.title, options_.file,
                     input.model.density, &input.meshes);
    // The same notes as the first read's, with the triangulation's.
    input.notes = assembly.notes;
  }
#endif
  Adopt(std::move(input));
}

void Study::Load(LoadedInput input) {
  ApplyInputOptions(input, options_.input);
  Adopt(std::move(input));
}

void Study::Adopt(LoadedInput input) {
  input_ = std::move(input);
  notes_.clear();
  for (const std::string& note : input_.notes)
    notes_.push_back(Note{NoteKind::kInput, "", note});
  geometry_.reset();
}

void Study::Measure() {
  // The add-in's messages name neither the file nor the component (its
  // message box shows them in the host, beside the document); the study's
  // error gains both.
  std::string fault_component;
  try {
    session_ = BuildSimSession(input_.model);
    session_.host->SetRecording(false);
    measurement_ = MeasureWithAddin(session_, options_.flags,
                                    options_.decimal_symbol, &fault_component);
  } catch (const Error& error) {
    // A stored setting the add-in cannot use names the settings file, which
    // is that message's file.
    const std::string message = error.what();
    if (message.rfind(SettingsPath() + ": ", 0) == 0) throw;
    throw Error(
        error.kind(),
        FailureContext(input_, session_, error, fault_component) + message,
        error.cause());
  }
  if (options_.inertia) {
    for (Note& note : Named([&] {
           return FindInertia(measurement_, Geometry(), options_.input.threads);
         })) {
      measurement_.inertia_notes.push_back(std::move(note));
    }
  }
}

BodyGeometry& Study::Geometry() {
  if (!geometry_) {
    geometry_ = std::make_unique<BodyGeometry>(input_, options_.deflection,
                                               options_.progress, notes_);
  }
  return *geometry_;
}

SimDocumentSpec Study::Saved() const {
  RestoreDensity(input_, session_);
  SimDocumentSpec saved = DescribeSimDocument(*session_.document);
  // The selection the file was read with: a selection given for one run
  // replaces it for that run only, and the marker leaving nothing selected
  // is the model's business.
  saved.selection = input_.file_selection;
  return saved;
}

void Study::Save(const std::string& path) const {
  SaveAssemblyFile(Saved(), path);
}

std::string Study::SavedText(const std::string& path) const {
  return AssemblyFileText(Saved(), path);
}

}  // namespace tarvenholm
