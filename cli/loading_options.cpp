/*
 * Turns the loading options into the floating assemblies a command runs, and prints the sheets
 * made from them. The options are bound to a LoadingArgs, which must outlive the parse.
 * AssembliesToRun then gives one assembly per chosen condition, and WriteSheets joins their sheets
 * into one output with one list of notes.
 */
#include "cli/loading_options.h"

#include <algorithm>

#include "app/loading_condition.h"
#include "cli/command_line.h"
#include "formats/loading_file.h"

namespace tarvenholm {

void AddLoadingOptions(CLI::App* cmd, LoadingArgs& args) {
  cmd->add_option("--loading", args.loading,
                  "a loading file: conditions of fixed weights and tanks "
                  "over the measured assembly as lightship, and "
                  "downflooding points (docs/loading.schema.json)")
      ->type_name("FILE");
  cmd->add_option("--condition", args.condition,
                  "the condition of the loading file to run (default: all)")
      ->type_name("NAME");
}

std::vector<FloatingAssembly> AssembliesToRun(const FloatingAssembly& lightship,
                                              const LoadingArgs& args,
                                              const std::string& format,
                                              bool files_written) {
  if (args.loading.empty()) {
    if (args.condition)
      throw UsageError{"--condition needs a loading file (--loading)."};
    return {lightship};
  }
  const LoadingFile file = ReadLoadingFile(args.loading);
  const std::vector<const LoadingCondition*> chosen =
      SelectConditions(file, args.condition);
  // Two conditions pass as plain text, but not with "json" or when files are written. Checking
  // here refuses the run before any condition is loaded.
  if (chosen.size() > 1 && (format != "text" || files_written)) {
    throw UsageError{"The loading file has " + std::to_string(chosen.size()) +
                     " conditions and " +
                     (files_written ? std::string("the files written hold")
                                    : "--format " + format + " writes") +
                     " one: name it with --condition."};
  }
  std::vector<FloatingAssembly> assemblies;
  for (const LoadingCondition* c : chosen)
    assemblies.push_back(LoadCondition(lightship, file, *c));
  return assemblies;
}

// `sheets` must hold at least one sheet, since back() is called on it.
int WriteSheets(std::vector<Sheet> sheets, const std::string& format,
                const ConsoleEnvironment& env, const RunOutputs& outputs,
                const MeasuringArgs& args, Study& study, std::ostream& out,
                std::ostream& err) {
  std::string output;
  std::vector<Note> notes;
  for (const Sheet& sheet : sheets) {
    if (!output.empty()) output += "\n";
    output += SheetOutput(sheet, format, env);
    for (const Note& note : sheet.notes) {
      // Only the text is compared, so the first note with a given text is the one kept.
      if (std::none_of(notes.begin(), notes.end(),
                       [&](const Note& n) { return n.text == note.text; }))
        notes.push_back(note);
    }
  }
  // The last sheet stands for the whole run in WriteResults, so it takes the merged notes in place
  // of its own.
  sheets.back().notes = std::move(notes);
  return WriteResults(outputs.StandardOutput(output), sheets.back(), args,
                      study, out, err);
}

}  // namespace tarvenholm
