// The one path every measuring command takes: load the input, open a
// simulated session on it, measure it with the add-in, then give the
// command the measured bodies' geometry. `measure` and `float` run it, and
// each then writes its own output from what it returns.
//
// The session stays open after the measurement, for a command that saves
// the document; the measurement itself is plain values, holding none of the
// add-in's host objects. Each mesh and STEP file is parsed once per run, by
// the load that measures it, into the run's catalogue
// (cli/geometry_catalogue.h); BodyGeometry hands a command each body's
// triangles from there, placed as they are read. What the readers leave out
// or change is kept as the run's notes, which the commands print after
// their output (and the pipeline before a failed measurement's error).

#ifndef TARVENHOLM_CLI_PIPELINE_H_
#define TARVENHOLM_CLI_PIPELINE_H_

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "cli/console_host.h"
#include "cli/hosted_addin.h"
#include "cli/input_files.h"
#include "cli/measurement.h"
#include "host/sim/sim_model.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// How finely STEP solids are triangulated for their geometry.
struct StepDeflection {
  double linear_m = 0;     // largest distance from the surface, metres
  double angular_rad = 0;  // largest angle between neighbouring normals
};

// "LINEAR,ANGULAR" as --deflection takes it, both positive decimal numbers;
// nothing for any other text.
std::optional<StepDeflection> ParseStepDeflection(const std::string& text);

struct PipelineOptions {
  std::string file;  // empty: the sample
  // Density, mesh units and selection; the pipeline decides what geometry
  // the load keeps.
  InputOptions input;
  RunFlags flags;
  // Whether the command reads the bodies' geometry after measuring.
  bool geometry = false;
  // Triangulates STEP solids this finely instead of the readers' default;
  // a STEP input is then triangulated again after its structure is read.
  std::optional<StepDeflection> deflection;
};

// The options every measuring command takes, as its command line gave them;
// each command's own arguments extend these.
struct MeasuringArgs {
  std::string file;
  std::vector<std::string> select;
  bool select_given = false;  // --select replaces the document's selection
  std::optional<std::string> units;
  std::optional<int> decimals;
  std::optional<bool> suppressed;
  std::optional<bool> lightweight;
  std::optional<double> density;
  std::optional<std::string> mesh_units;  // a word the command line checked
  // Refuse a STEP part that has no body instead of noting it.
  bool strict = false;
};

// The pipeline options of a run with these arguments, without the marker,
// geometry or triangulation, which each command decides.
PipelineOptions PipelineOptionsOf(const MeasuringArgs& args);

struct MeasuredRun {
  LoadedInput input;
  SimSession session;
  Measurement measurement;
  // The STEP triangulation the run asked for, for its geometry.
  std::optional<StepDeflection> deflection;
  // What the readers left out or changed, from the load and from the
  // geometry read later; shared so that BodyGeometry can add to it.
  std::shared_ptr<std::vector<std::string>> notes =
      std::make_shared<std::vector<std::string>>();
  // Where the progress of later STEP reads is drawn.
  std::ostream* progress_err = nullptr;
  bool progress_on_terminal = false;
};

// Loads, opens the session (its call record off) and measures. Progress of
// long reads goes to `err` as ProgressLine draws it. Raises the load's
// errors and the measurement's, each with its kind.
MeasuredRun LoadAndMeasure(const PipelineOptions& options, std::ostream& err,
                           const ConsoleEnvironment& env);

// Writes the run's notes, one line each: "tarvenholm: note: " and the note.
void WriteNotes(const MeasuredRun& run, std::ostream& err);

// The geometry of a run's measured bodies: the meshes the load kept, and
// each mesh or STEP file a body names, from the run's catalogue (parsed
// once, by the load that measured it) or read once on the first body that
// needs it and triangulated as the run asked (with a progress line, and the
// STEP reader's notes added to the run's).
class BodyGeometry {
 public:
  // `run` outlives this.
  explicit BodyGeometry(const MeasuredRun& run);

  // The triangles of `body` placed with its component's transform as they
  // are read, in the assembly's coordinates: held in memory, or streamed
  // from a large mesh file on each pass. Null when it has none or is not
  // simulated. Raises the readers' errors.
  std::shared_ptr<const TriangleSource> Source(const MeasuredBody& body);

  // The same triangles gathered into a list; empty when it has none.
  TriangleList Placed(const MeasuredBody& body);

  // The triangles of `body` as a body in water displaces them: placed as
  // Source gives them, and turned back outward when a mirrored placement
  // turned the mesh inside out, so it displaces its true volume (measuring
  // uses the rotation as given). Raises kBadInput when the placement scales
  // or stretches the geometry, whose measured volume would then not match
  // it; `command` names who needs rigid placements in that message.
  std::shared_ptr<const TriangleSource> Floating(const MeasuredBody& body,
                                                 const std::string& command);

  // Whether a STEP file was read here.
  bool ReadStep() const { return read_step_; }

 private:
  // In its part's coordinates; null when it has none.
  std::shared_ptr<const TriangleSource> PartTriangles(const MeasuredBody& body);
  TriangleList Read(const SimBodySource& source);

  const MeasuredRun& run_;
  const LoadedInput& input_;
  std::optional<StepDeflection> deflection_;
  // By component for the load's own meshes, by source for files.
  std::map<std::string, std::shared_ptr<const TriangleSource>> sources_;
  bool read_step_ = false;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_PIPELINE_H_
