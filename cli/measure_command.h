// `tarvenholm measure`: shows the properties dialog on an assembly and
// prints what it shows, as the report text (optionally after the dialog's
// list of measured items), JSON or CSV. It can also draw the measured bodies
// and centres (--svg) and write the assembly file back with what the
// measurement changed (--save). The drawing and the saved file appear only
// when both could be written; the output is printed last.

#ifndef TARVENHOLM_CLI_MEASURE_COMMAND_H_
#define TARVENHOLM_CLI_MEASURE_COMMAND_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/console_host.h"
#include "cli/measuring_command.h"

namespace CLI {
class App;
}

namespace tarvenholm {

struct MeasureArgs : MeasuringArgs {
  std::optional<bool> marker;
  bool list = false;
  std::string format = "text";
  std::string save;
  std::string svg;
};

// Adds the `measure` subcommand and its options to `app`, filling `args`.
CLI::App* AddMeasureCommand(CLI::App& app, MeasureArgs& args);

// Runs the command. Returns the exit status; raises UsageError for options
// that do not go together (exit 2), Error for a failed measurement or bad
// input (exit 1).
int RunMeasure(const MeasureArgs& args, std::ostream& out, std::ostream& err,
               const ConsoleEnvironment& env);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_MEASURE_COMMAND_H_
