/*
 * Turns the arguments of a measuring command into study options, measures, renders the sheet and
 * delivers the result. StudyOptionsOf builds the options and GeometryStudyOptionsOf adjusts them
 * for commands that need geometry; LoadAndMeasure then runs the study. RunOutputs compares the
 * outputs with one another when it is constructed, whereas CheckOutputsSpareInputs takes its file
 * list from the study's input, so it belongs after loading and before the first Write. Bytes meant
 * for standard output are held in RunOutputs until StandardOutput hands them over in place of the
 * report. WriteResults prints the output first and the notes after it, on a separate stream.
 */
#include "cli/measuring_command.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "app/sheet_writers.h"
#include "base/atomic_file.h"
#include "base/error.h"
#include "cli/command_line.h"
#include "cli/processor_count.h"
#include "formats/assembly_file.h"
#include "formats/mesh_units.h"
#include "report/units.h"

namespace tarvenholm {

namespace fs = std::filesystem;

// Splits at the first comma, so "0.1,0.5" gives linear 0.1 and angular 0.5. A further comma stays
// in the angular part, where PositiveDecimal has to judge it.
std::optional<StepDeflection> ParseStepDeflection(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::optional<double> linear = PositiveDecimal(text.substr(0, comma));
  const std::optional<double> angular = PositiveDecimal(text.substr(comma + 1));
  if (!linear || !angular) return std::nullopt;
  return StepDeflection{*linear, *angular};
}

namespace {

// The whole of standard input, as an assembly file is read: no more than
// one may hold.
std::string ReadStandardInput(const ConsoleEnvironment& env) {
  const std::string name = kStandardInputName;
  if (env.in == nullptr) {
    throw Error(ErrorKind::kIo,
                name +
                    ": cannot read the assembly file: there is no "
                    "standard input.");
  }
  std::string text;
  char buffer[1 << 16];
  // The last block is usually short: read() then reports failure although gcount() is above zero,
  // and its bytes must still be appended. For 70000 bytes the blocks are 65536 and 4464; the third
  // read extracts nothing and ends the loop.
  while (env.in->read(buffer, sizeof buffer) || env.in->gcount() > 0) {
    text.append(buffer, static_cast<size_t>(env.in->gcount()));
    // Checked after each block, so an endless input is stopped at most one buffer past the limit.
    // Exactly the limit is still accepted.
    if (text.size() > kMaxAssemblyFileBytes) {
      throw Error(ErrorKind::kBadInput,
                  name + ": the assembly file holds more than " +
                      std::to_string(kMaxAssemblyFileBytes) +
                      " bytes; assembly files over 256 MiB are refused.");
    }
  }
  // Reaching the end also sets the stream's fail bit, so only bad() tells a real read error from a
  // normal end.
  if (env.in->bad()) {
    throw Error(ErrorKind::kIo, name + ": cannot read the assembly file.");
  }
  return text;
}

}  // namespace

StudyOptions StudyOptionsOf(const MeasuringArgs& args,
                            const ConsoleEnvironment& env,
                            ProgressLine& progress) {
  StudyOptions options;
  options.file = args.file;
  // The stream is consumed here, so a second call with the same `env` would find no text left.
  if (args.file == kStandardStream) options.file_text = ReadStandardInput(env);
  options.input.density = args.density;
  if (args.mesh_units) {
    options.input.mesh_units =
        MeshUnitOfWord(*args.mesh_units).value_or(LengthUnit::kMetre);
  }
  // `select_given` tells an absent --select from one with an empty list; without it, the
  // document's selection would be lost whenever the option is absent.
  if (args.select_given) options.input.select = args.select;
  if (args.whole_assembly) {
    if (args.select_given)
      throw UsageError{"--whole-assembly cannot be given with --select."};
    options.input.select = WholeAssembly();
  }
  options.input.strict = args.strict;
  options.input.check_overlap = args.check_overlap;
  options.input.threads = ProcessorCount();
  // An option that was not given leaves its flag as StudyOptions initialises it, so absence never
  // overrides a default.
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
  // The floating commands find the inertia of what they float themselves.
  options.inertia = false;
  // Text that does not parse would leave the deflection empty, the same as no --deflection at all,
  // so it has to be checked before it gets here.
  if (deflection) options.deflection = ParseStepDeflection(*deflection);
  return options;
}

void LoadAndMeasure(Study& study, const MeasuringArgs& args,
                    std::ostream& err) {
  // Stands outside the try: an error in loading goes up without any notes.
  study.Load();
  try {
    study.Measure();
  } catch (...) {
    // The notes go out before the rethrow, so they precede whatever the caller prints about the
    // error. The bare `throw` keeps the error's own type.
    if (!args.quiet) WriteNotes(study.Notes(), err);
    throw;
  }
}

namespace {

// What notes alike share: the text with every quoted name ('...' or "...",
// backslash escapes included) and every run of digits taken out, so that
// `component "R1" has no solid` and `component "R2" has no solid` are one
// shape.
std::string NoteShape(const std::string& text) {
  // Quoted text shrinks to its two quotes and a run of digits to one '#': `solid 22 of 'B' is
  // open.` becomes `solid # of '' is open.`
  std::string shape;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // An apostrophe within a word ("file's") opens no quotation.
    const bool opens =
        c == '"' ||
        (c == '\'' &&
         (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))));
    if (opens) {
      // Looks for the matching quote, stepping over a backslash and the character after it, so
      // `"F\"3"` is one name. A trailing backslash can carry `end` past the text's length, hence
      // the comparisons with `<`.
      size_t end = i + 1;
      while (end < text.size() && text[end] != c)
        end += text[end] == '\\' ? 2 : 1;
      // A quote that is never closed falls through and is copied like any other character, and the
      // text after it is still scanned.
      if (end < text.size()) {
        shape += c;
        shape += c;
        // Leaves `i` on the closing quote; the loop's own increment steps past it.
        i = end;
        continue;
      }
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // Only the first digit of a run adds a '#'. A decimal point breaks the run, so "1.5" gives
      // "#.#" and is not alike with "2", which gives "#".
      if (shape.empty() || shape.back() != '#') shape += '#';
      continue;
    }
    shape += c;
  }
  return shape;
}

}  // namespace

std::vector<std::string> GroupedNotes(const std::vector<Note>& notes) {
  // With two alike, the first and a line counting the other would take as much room as both notes.
  constexpr size_t kGroupFrom = 3;
  std::map<std::string, size_t> alike;
  // All shapes are counted before any line is made, because the first note of a group must already
  // know how many follow.
  for (const Note& note : notes) ++alike[NoteShape(note.text)];
  std::vector<std::string> lines;
  std::set<std::string> shown;
  for (const Note& note : notes) {
    const std::string shape = NoteShape(note.text);
    const size_t count = alike[shape];
    // The order of the conditions matters: only shapes of large enough groups enter `shown`, and
    // the insertion fails from the second note of a group on. A group therefore stands where its
    // first note stood.
    if (count >= kGroupFrom && !shown.insert(shape).second) continue;
    lines.push_back(note.text);
    if (count >= kGroupFrom)
      lines.push_back(std::to_string(count - 1) + " more like this.");
  }
  return lines;
}

void WriteNotes(const std::vector<Note>& notes, std::ostream& err) {
  for (const std::string& line : GroupedNotes(notes)) {
    err << "tarvenholm: note: " << line << "\n";
  }
}

namespace {

// Whether `a` and `b` are one file: the same file where both exist, the
// same place where they do not yet; "-", standard output, only itself.
bool SameFile(const std::string& a, const std::string& b) {
  if (RunOutputs::Standard(a) || RunOutputs::Standard(b)) return a == b;
  std::error_code error;
  // Follows symbolic links and recognises hard links. It gives false with an error when a file is
  // missing, which is why the checks below go on.
  if (fs::equivalent(a, b, error)) return true;
  // Two existing files have been told apart already; comparing paths is left for outputs not yet
  // created.
  if (fs::exists(a, error) && fs::exists(b, error)) return false;
  // The path is made absolute first, since weakly_canonical may leave a relative path relative
  // when nothing of it exists; "out.svg" and its full path would then differ. Links in the
  // existing part are resolved and the rest is normalised.
  auto place = [](const std::string& path, fs::path& out) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return false;
    out = fs::weakly_canonical(absolute, error);
    return !error;
  };
  fs::path a_place, b_place;
  // When either place cannot be worked out, the two count as different files.
  return place(a, a_place) && place(b, b_place) && a_place == b_place;
}

}  // namespace

void CheckOutputsApart(const std::vector<OutputFile>& outputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    // Starts at i + 1, so each pair is compared once and no output with itself.
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      const OutputFile& a = outputs[i];
      const OutputFile& b = outputs[j];
      if (a.path.empty() || b.path.empty() || !SameFile(a.path, b.path))
        continue;
      throw UsageError{a.option + " " + a.path + " and " + b.option + " " +
                       b.path + " are one file; give each output its own."};
    }
  }
}

RunOutputs::RunOutputs(const std::vector<OutputFile>& outputs, bool list) {
  // Two outputs named "-" are refused here as one file, so at most one of them can fill
  // `standard_`.
  CheckOutputsApart(outputs);
  for (const OutputFile& output : outputs) {
    if (list && Standard(output.path)) {
      throw UsageError{output.option +
                       " - writes to standard output in place of the report; "
                       "--list goes with the report."};
    }
  }
}

void RunOutputs::Write(const std::string& path, std::string_view bytes,
                       const std::string& action) {
  if (Standard(path)) {
    // Copied, because the caller's bytes need not outlive the call.
    standard_ = std::string(bytes);
  } else {
    WriteFileAtomically(path, bytes, action);
  }
}

std::string RunOutputs::StandardOutput(const std::string& report) const {
  // The optional tells an output of no bytes, which still replaces the report, from no output at
  // all.
  return standard_ ? *standard_ : report;
}

void CheckOutputsSpareInputs(const std::vector<OutputFile>& outputs,
                             const Study& study) {
  const LoadedInput& input = study.Input();
  const std::vector<std::string> inputs = InputFiles(input);
  for (const OutputFile& output : outputs) {
    if (output.path.empty()) continue;
    for (const std::string& file : inputs) {
      if (!SameFile(output.path, file)) continue;
      // Both conditions on the file matter: --save boat.json may write back the boat.json it was
      // read from, but --save hull.stl is refused when boat.json names that mesh.
      if (output.option == "--save" && input.kind == InputKind::kJson &&
          SameFile(file, input.path))
        continue;
      throw Error(ErrorKind::kBadInput,
                  output.option + " " + output.path + " would overwrite " +
                      (SameFile(file, input.path)
                           ? std::string("the input")
                           : "a file " + study.Name() + " reads") +
                      "; nothing was written.");
    }
  }
}

std::string HtmlReport(const std::string& title, const Sheet& sheet,
                       const std::string& picture, Scene scene) {
  HtmlPage page;
  page.title = title;
  page.pictures = {picture};
  page.scene = std::move(scene);
  return SheetHtml(sheet, page);
}

std::string SheetOutput(const Sheet& sheet, const std::string& format,
                        const ConsoleEnvironment& env) {
  // Only the text follows the console's decimal symbol; CSV takes just the line end and JSON
  // neither. Any format other than these two words gets the text.
  if (format == "json") return SheetJson(sheet);
  if (format == "csv") return SheetCsv(sheet, env.line_end);
  return SheetText(sheet, env.decimal_symbol, env.line_end);
}

int WriteResults(const std::string& output, const Sheet& sheet,
                 const MeasuringArgs& args, Study& study, std::ostream& out,
                 std::ostream& err) {
  out << output;
  // Flushing brings out a write error that buffering would hide, and puts the output ahead of the
  // notes. On failure no notes are written.
  if (!out.flush()) return kExitFailure;
  if (args.quiet) return kExitSuccess;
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
  // The conditions run from cheap to costly: the study's geometry is asked only when a deflection
  // was set and the input is not itself a STEP file. An input of another kind may still have led
  // to a STEP file being read.
  if (study.Options().deflection && !step_input &&
      !study.Geometry().ReadStep()) {
    err << "tarvenholm: note: --deflection applies to STEP solids only; "
           "this run triangulated none.\n";
  }
}

}  // namespace tarvenholm
