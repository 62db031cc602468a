// What the measuring commands (measure, float, hydrostatics, stability)
// share on the console: the options every one takes, the study they make of
// them, its progress on standard error, and its notes there after the
// output.

#ifndef TARVENHOLM_CLI_MEASURING_COMMAND_H_
#define TARVENHOLM_CLI_MEASURING_COMMAND_H_

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/html_page.h"
#include "app/note.h"
#include "app/sheet.h"
#include "app/study.h"
#include "cli/console_host.h"
#include "cli/progress_line.h"

namespace tarvenholm {

// The name of standard input as FILE, and of standard output as an output
// file.
constexpr char kStandardStream[] = "-";

// The options every measuring command takes, as its command line gave
// them; each command's own arguments extend these.
struct MeasuringArgs {
  std::string file;  // kStandardStream: an assembly file on standard input
  std::vector<std::string> select;
  bool select_given = false;    // --select replaces the document's selection
  bool whole_assembly = false;  // the whole assembly, whatever is selected
  std::optional<std::string> units;
  std::optional<int> decimals;
  std::optional<bool> suppressed;
  std::optional<bool> lightweight;
  std::optional<double> density;
  std::optional<std::string> mesh_units;  // a word the command line checked
  // Refuse a STEP part that has no body instead of noting it.
  bool strict = false;
  bool quiet = false;          // print no notes
  bool check_overlap = false;  // check meshes for shells that overlap
  std::string html;            // the HTML report's file; empty: none
};

// "LINEAR,ANGULAR" as --deflection takes it, both positive decimal numbers;
// nothing for any other text.
std::optional<StepDeflection> ParseStepDeflection(const std::string& text);

// The study options of a run with these arguments, its threads every
// processor the program may run on, its progress drawn on `progress`;
// without the marker, geometry or triangulation, which each command
// decides. FILE "-" is read from `env.in` here: raises kIo when it cannot
// be read, kBadInput when it holds more than an assembly file may. Throws
// UsageError for --whole-assembly with --select.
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
// out (which may be why) is written to `err` before the error is raised,
// unless `args` asks for quiet.
void LoadAndMeasure(Study& study, const MeasuringArgs& args, std::ostream& err);

// One line each: "tarvenholm: note: " and the note; three or more notes
// alike show as the first of them and "N more like this" (GroupedNotes).
void WriteNotes(const std::vector<Note>& notes, std::ostream& err);

// The lines WriteNotes writes, without their heading: notes alike are the
// same words about other names or numbers (only what is quoted and the
// digits differ).
std::vector<std::string> GroupedNotes(const std::vector<Note>& notes);

// A file a command was asked to write, with the option that names it.
struct OutputFile {
  std::string option;  // "--svg"
  std::string path;    // as given; empty when not asked for
};

// Throws UsageError when two of `outputs` name one file (links followed;
// "-" is standard output): one would overwrite the other.
void CheckOutputsApart(const std::vector<OutputFile>& outputs);

// Where the outputs of a run go: each to its file, or the one named "-" to
// standard output in place of the report.
class RunOutputs {
 public:
  // Throws UsageError for an output to standard output with `list` (the
  // list belongs to the report), and as CheckOutputsApart does.
  explicit RunOutputs(const std::vector<OutputFile>& outputs,
                      bool list = false);

  // Whether `path` names standard output.
  static bool Standard(const std::string& path) {
    return path == kStandardStream;
  }
  // Writes `bytes` to `path` as WriteFileAtomically does (`action` names
  // what failed), or keeps them for standard output.
  void Write(const std::string& path, std::string_view bytes,
             const std::string& action);
  // What standard output gets: what an output sent there, or `report`.
  std::string StandardOutput(const std::string& report) const;

 private:
  std::optional<std::string> standard_;
};

// Raises kBadInput when one of `outputs` names a file the study's input
// reads or names (links followed), before anything is written; --save may
// name its own JSON input, which it writes back.
void CheckOutputsSpareInputs(const std::vector<OutputFile>& outputs,
                             const Study& study);

// The HTML report of a run (app/html_page.h): `sheet` as tables, `picture`
// (an SVG document) inline and `scene` in its 3D view, headed `title`.
std::string HtmlReport(const std::string& title, const Sheet& sheet,
                       const std::string& picture, Scene scene);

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
