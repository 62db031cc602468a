// What the measuring commands (measure, float, hydrostatics, stability)
// share on the console: the options every one takes, the study they make of
// them, its progress on standard error, and its notes there after the
// output.

#ifndef TARVENHOLM_CLI_MEASURING_COMMAND_H_
#define TARVENHOLM_CLI_MEASURING_COMMAND_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/note.h"
#include "app/sheet.h"
#include "app/study.h"
#include "cli/console_host.h"
#include "cli/progress_line.h"

namespace tarvenholm {

// The options every measuring command takes, as its command line gave
// them; each command's own arguments extend these.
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
  bool check_overlap = false;  // check meshes for shells that overlap
};

// "LINEAR,ANGULAR" as --deflection takes it, both positive decimal numbers;
// nothing for any other text.
std::optional<StepDeflection> ParseStepDeflection(const std::string& text);

// The study options of a run with these arguments, its threads every
// processor the program may run on, its progress drawn on `progress`;
// without the marker, geometry or triangulation, which each command
// decides.
StudyOptions StudyOptionsOf(const MeasuringArgs& args,
                            const ConsoleEnvironment& env,
                            ProgressLine& progress);

// The same for a command that reads the bodies' geometry and changes
// nothing in the model (no marker), triangulating STEP solids as
// `deflection` ("LINEAR,ANGULAR", which the command line checked) asks.
StudyOptions GeometryStudyOptionsOf(
    const MeasuringArgs& args, const ConsoleEnvironment& env,
    ProgressLine& progress,
    const std::optional<std::string>& deflection = std::nullopt);

// Loads and measures. When the measurement fails, what the readers left
// out (which may be why) is written to `err` before the error is raised.
void LoadAndMeasure(Study& study, std::ostream& err);

// One line each: "tarvenholm: note: " and the note.
void WriteNotes(const std::vector<Note>& notes, std::ostream& err);

// A file a command was asked to write, with the option that names it.
struct OutputFile {
  std::string option;  // "--svg"
  std::string path;    // as given; empty when not asked for
};

// Throws UsageError when two of `outputs` name one file (links followed):
// one would overwrite the other.
void CheckOutputsApart(const std::vector<OutputFile>& outputs);

// Raises kBadInput when one of `outputs` names a file the study's input
// reads or names (links followed), before anything is written; --save may
// name its own JSON input, which it writes back.
void CheckOutputsSpareInputs(const std::vector<OutputFile>& outputs,
                             const Study& study);

// The sheet written as `format` ("text", "csv" or "json") asks, with the
// console's decimal symbol and line ends.
std::string SheetOutput(const Sheet& sheet, const std::string& format,
                        const ConsoleEnvironment& env);

// Writes `output` to `out`, then the sheet's notes and those on unused
// options to `err`. Returns the exit status: a failure when the output
// cannot be written, which the console host explains.
int WriteResults(const std::string& output, const Sheet& sheet,
                 const MeasuringArgs& args, Study& study, std::ostream& out,
                 std::ostream& err);

// The notes on options that did nothing in this run: --mesh-units on an
// input other than a bare STL file, and --deflection when no STEP solid was
// triangulated.
void WriteUnusedOptionNotes(const MeasuringArgs& args, Study& study,
                            std::ostream& err);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_MEASURING_COMMAND_H_
