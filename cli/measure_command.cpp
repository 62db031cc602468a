/*
 * Takes the measure command from its options to its outputs. Option clashes are refused before a
 * file is read; one Study then loads and measures, and the drawing, the page's scene and the
 * printed sheet are all made from it. Drawing and page files wait in a pending list until the
 * assembly is saved, and the results are printed last. Failures leave by exception, so a step that
 * throws keeps the later ones from running.
 */
#include "cli/measure_command.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>

#include "app/body_drawing.h"
#include "app/html_page.h"
#include "app/sheet_writers.h"
#include "app/sheets.h"
#include "app/study.h"
#include "base/atomic_file.h"
#include "base/error.h"
#include "cli/command_line.h"

namespace tarvenholm {

namespace {

// Looks at the arguments alone and throws at the first clash it meets, so a run reports one of
// them even if several apply.
void CheckMeasureUsage(const MeasureArgs& a) {
  if (!a.save.empty()) {
    if (a.file.empty()) {
      throw UsageError{
          "--save needs a JSON assembly file; the built-in sample cannot be "
          "saved."};
    }
    const InputKind kind = InputKindOf(a.file);
    if (kind == InputKind::kStep || kind == InputKind::kStl) {
      throw UsageError{
          "--save needs a JSON assembly file; " + a.file + " is " +
          (kind == InputKind::kStep ? "a STEP file." : "an STL mesh.")};
    }
  }
  if (a.file == kStandardStream && RunOutputs::Standard(a.save)) {
    throw UsageError{
        "--save - would write the assembly back onto standard input, where "
        "it came from; name a file to save it in."};
  }
  if (a.list && a.format != "text") {
    throw UsageError{"--list goes with the text format only."};
  }
}

// Called only when options.geometry is set, since it asks the study for the source of each body's
// triangles.
std::string DrawingText(Study& study) {
  const Measurement& m = study.Measured();
  BodyGeometry& geometry = study.Geometry();
  DrawingInput drawing;
  drawing.center_of_mass = m.totals.MassCenter;
  drawing.center_of_volume = m.totals.VolumeCenter;
  // Keeps the triangle sources alive: bodies holds bare pointers to them, so this vector must last
  // until the drawing is made. Its growth does not upset those pointers, which are to the sources
  // and not to the vector's elements.
  std::vector<std::shared_ptr<const TriangleSource>> sources;
  std::vector<BodyToDraw> bodies;
  for (const MeasuredBody& body : m.bodies) {
    sources.push_back(geometry.Source(body));
    bodies.push_back(
        {body.component, sources.back().get(), body.record.Centroid});
  }
  AddDrawingBodies(drawing, bodies, study.Options().input.threads);
  return BodyDrawingSvg(drawing, m.units_index, m.decimals);
}

}  // namespace

// CLI11 keeps references to the fields of `a` and fills them while parsing, so `a` must outlive
// the parse. An option that is not given leaves its field's initial value, such as "text" for
// format.
CLI::App* AddMeasureCommand(CLI::App& app, MeasureArgs& a) {
  CLI::App* cmd = app.add_subcommand(
      "measure", "Measure an assembly and print the report the dialog shows.");
  AddFileAndSelection(cmd, a.file, a.select, a.whole_assembly);
  AddQuietFlag(cmd, a.quiet);
  AddReportUnits(cmd, a.units, a.decimals);
  AddTraversalFlags(cmd, a.suppressed, a.lightweight);
  AddFlagPair(cmd, "marker", a.marker, "mark the centre of volume in the model",
              "do not mark or move the centre of volume (default: as "
              "stored; off on first use)");
  cmd->add_flag("--list", a.list,
                "print the dialog's list of measured items first");
  cmd->add_option("--format", a.format, "output format (default text)")
      ->check(OneOf({"text", "json", "csv"}))
      ->type_name("text|json|csv");
  cmd->add_option("--save", a.save,
                  "write the assembly file back with the changes the "
                  "measurement made")
      ->type_name("OUT.json");
  AddGeometryOptions(cmd, a.density, a.mesh_units);
  AddCheckOverlapFlag(cmd, a.check_overlap);
  cmd->add_option("--svg", a.svg,
                  "draw the measured bodies and centres in three views")
      ->type_name("OUT.svg");
  AddHtmlOption(cmd, a.html);
  cmd->add_flag("--strict", a.strict,
                "refuse a STEP part with no solid or closed shell instead of "
                "measuring it as a component without a body");
  return cmd;
}

int RunMeasure(const MeasureArgs& a, std::ostream& out, std::ostream& err,
               const ConsoleEnvironment& env) {
  CheckMeasureUsage(a);
  const std::vector<OutputFile> files = {
      {"--save", a.save}, {"--svg", a.svg}, {"--html", a.html}};
  RunOutputs outputs(files, a.list);

  ProgressLine progress(err, env);
  StudyOptions options = StudyOptionsOf(a, env, progress);
  options.flags.marker = a.marker;
  // The inertia is in the JSON, CSV and HTML forms only.
  options.inertia = a.format != "text" || !a.html.empty();
  // Either output turns it on: DrawingText runs for --html alone too, as the page takes the
  // picture.
  options.geometry = !a.svg.empty() || !a.html.empty();
  Study study(options);
  LoadAndMeasure(study, a, err);
  // Needs the loaded study, and must come before the first write, or an output could replace an
  // input.
  CheckOutputsSpareInputs(files, study);

  const std::string picture = options.geometry ? DrawingText(study) : "";
  std::optional<Scene> scene;
  if (!a.html.empty()) scene = MeasuredScene(study);
  // The notes are taken after the geometry is read for the drawing and the
  // view, which adds its own.
  std::vector<Note> notes = study.Notes();
  // Made before the rounding note can join the notes, so the page, which takes this sheet, goes
  // without that note even when the printed text has it.
  const Sheet data_sheet = MeasurementSheet(study.Measured(), a.list, notes);
  // Only the text report rounds; the other formats give every digit.
  if (a.format == "text") {
    if (std::optional<Note> note = RoundedAwayNote(study.Measured()))
      notes.push_back(std::move(*note));
  }
  const Sheet sheet = MeasurementSheet(study.Measured(), a.list, notes);

  // The drawing and the page are written beside their places first and
  // moved there only after the save, so that a failed save leaves none.
  std::vector<std::unique_ptr<AtomicFile>> pending;
  // A standard stream is written through outputs at once; a named file goes into pending, where it
  // stays uncommitted if a later step throws.
  auto write = [&](const std::string& path, const std::string& bytes,
                   const std::string& action) {
    if (RunOutputs::Standard(path)) {
      outputs.Write(path, bytes, action);
    } else if (!path.empty()) {
      pending.push_back(std::make_unique<AtomicFile>(path, action));
      pending.back()->Write(bytes);
    }
  };
  if (!a.svg.empty()) write(a.svg, picture, "write the drawing");
  if (scene) {
    write(a.html,
          HtmlReport("Mass properties of " + study.Measured().document,
                     data_sheet, picture, std::move(*scene)),
          "write the HTML report");
  }
  if (RunOutputs::Standard(a.save)) {
    // Its geometry paths are relative to the working folder.
    outputs.Write(a.save, study.SavedText(kStandardStream),
                  "save the assembly file");
  } else if (!a.save.empty()) {
    study.Save(a.save);
  }
  // Reached only once the save has gone through; the files are committed in the order they were
  // queued, the drawing before the page.
  for (const std::unique_ptr<AtomicFile>& file : pending) file->Commit();

  return WriteResults(outputs.StandardOutput(SheetOutput(sheet, a.format, env)),
                      sheet, a, study, out, err);
}

}  // namespace tarvenholm
