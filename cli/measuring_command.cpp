#include "cli/measuring_command.h"

#include "app/sheet_writers.h"
#include "cli/command_line.h"
#include "cli/processor_count.h"
#include "formats/mesh_units.h"
#include "report/units.h"

namespace tarvenholm {

std::optional<StepDeflection> ParseStepDeflection(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::optional<double> linear = PositiveDecimal(text.substr(0, comma));
  const std::optional<double> angular = PositiveDecimal(text.substr(comma + 1));
  if (!linear || !angular) return std::nullopt;
  return StepDeflection{*linear, *angular};
}

StudyOptions StudyOptionsOf(const MeasuringArgs& args,
                            const ConsoleEnvironment& env,
                            ProgressLine& progress) {
  StudyOptions options;
  options.file = args.file;
  options.input.density = args.density;
  if (args.mesh_units) {
    options.input.mesh_units =
        MeshUnitOfWord(*args.mesh_units).value_or(LengthUnit::kMetre);
  }
  if (args.select_given) options.input.select = args.select;
  options.input.strict = args.strict;
  options.input.threads = ProcessorCount();
  if (args.units)
    options.flags.units = static_cast<UnitSet>(UnitIndexOfWord(*args.units));
  if (args.decimals)
    options.flags.decimals = static_cast<int16_t>(*args.decimals);
  options.flags.suppressed = args.suppressed;
  options.flags.lightweight = args.lightweight;
  options.decimal_symbol = env.decimal_symbol;
  options.progress = progress.Callback();
  return options;
}

StudyOptions GeometryStudyOptionsOf(
    const MeasuringArgs& args, const ConsoleEnvironment& env,
    ProgressLine& progress, const std::optional<std::string>& deflection) {
  StudyOptions options = StudyOptionsOf(args, env, progress);
  options.flags.marker = false;
  options.geometry = true;
  if (deflection) options.deflection = ParseStepDeflection(*deflection);
  return options;
}

void LoadAndMeasure(Study& study, std::ostream& err) {
  study.Load();
  try {
    study.Measure();
  } catch (...) {
    WriteNotes(study.Notes(), err);
    throw;
  }
}

void WriteNotes(const std::vector<Note>& notes, std::ostream& err) {
  for (const Note& note : notes) {
    err << "tarvenholm: note: " << note.text << "\n";
  }
}

std::string SheetOutput(const Sheet& sheet, const std::string& format,
                        const ConsoleEnvironment& env) {
  if (format == "json") return SheetJson(sheet);
  if (format == "csv") return SheetCsv(sheet, env.line_end);
  return SheetText(sheet, env.decimal_symbol, env.line_end);
}

int WriteResults(const std::string& output, const Sheet& sheet,
                 const MeasuringArgs& args, Study& study, std::ostream& out,
                 std::ostream& err) {
  out << output;
  if (!out.flush()) return kExitFailure;
  WriteNotes(sheet.notes, err);
  WriteUnusedOptionNotes(args, study, err);
  return kExitSuccess;
}

void WriteUnusedOptionNotes(const MeasuringArgs& args, Study& study,
                            std::ostream& err) {
  if (args.mesh_units && study.Input().kind != InputKind::kStl) {
    err << "tarvenholm: note: --mesh-units applies to bare STL files only; "
           "the meshes of an assembly file carry their own units.\n";
  }
  const bool step_input =
      !args.file.empty() && InputKindOf(args.file) == InputKind::kStep;
  if (study.Options().deflection && !step_input &&
      !study.Geometry().ReadStep()) {
    err << "tarvenholm: note: --deflection applies to STEP solids only; "
           "this run triangulated none.\n";
  }
}

}  // namespace tarvenholm
