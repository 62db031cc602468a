// `tarvenholm options`: shows the stored defaults, or changes them through
// the options dialog as a user would (ticking its boxes, choosing its units,
// typing its decimals, pressing OK), so that only what the dialog accepts is
// stored. Prints the settings as "Key=value" lines afterwards.

#ifndef TARVENHOLM_CLI_OPTIONS_COMMAND_H_
#define TARVENHOLM_CLI_OPTIONS_COMMAND_H_

#include <optional>
#include <ostream>
#include <string>

#include "cli/console_host.h"

namespace CLI {
class App;
}

namespace tarvenholm {

struct OptionsArgs {
  std::optional<std::string> units;
  std::optional<int> decimals;
  std::optional<std::string> suppressed;
  std::optional<std::string> lightweight;
  std::optional<std::string> coordsys;

  bool Any() const {
    return units || decimals || suppressed || lightweight || coordsys;
  }
};

// Adds the `options` subcommand and its options to `app`, filling `args`.
CLI::App* AddOptionsCommand(CLI::App& app, OptionsArgs& args);

// Runs the command. Returns the exit status; raises Error when the settings
// cannot be read or written or the dialog refuses a value (exit 1).
int RunOptions(const OptionsArgs& args, std::ostream& out,
               const ConsoleEnvironment& env);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_OPTIONS_COMMAND_H_
