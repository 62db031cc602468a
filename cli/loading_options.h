// The loading options `float` and `stability` share: a loading file and
// the condition to run of it.

#ifndef TARVENHOLM_CLI_LOADING_OPTIONS_H_
#define TARVENHOLM_CLI_LOADING_OPTIONS_H_

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/floating_assembly.h"
#include "app/note.h"
#include "app/sheet.h"
#include "cli/measuring_command.h"

namespace tarvenholm {

struct LoadingArgs {
  std::string loading;  // the loading file; empty: the assembly alone
  std::optional<std::string> condition;
};

void AddLoadingOptions(CLI::App* cmd, LoadingArgs& args);

// The floating assemblies to run: `lightship` alone without a loading
// file, else each condition asked for loaded over it. More than one only
// for the text format with no drawing or other file (`single_output`
// false), else UsageError. Raises what the loading file's reader and
// LoadCondition raise.
std::vector<FloatingAssembly> AssembliesToRun(const FloatingAssembly& lightship,
                                              const LoadingArgs& args,
                                              const std::string& format,
                                              bool files_written);

// Writes the sheets of the conditions run, one after another in `format`,
// with the notes of all of them, each once, as WriteResults writes one.
int WriteSheets(std::vector<Sheet> sheets, const std::string& format,
                const ConsoleEnvironment& env, const RunOutputs& outputs,
                const MeasuringArgs& args, Study& study, std::ostream& out,
                std::ostream& err);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_LOADING_OPTIONS_H_
