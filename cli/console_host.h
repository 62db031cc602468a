// The `tarvenholm` console host: it runs the add-in against the simulated
// host, with commands `measure` (show the properties dialog on an assembly
// and print what it shows), `float` (where the measured assembly floats),
// `hydrostatics` (its hydrostatic table over a range of drafts),
// `stability` (its righting-lever curve) and `options` (show or change the
// stored defaults through the options dialog). This file reads the command
// line and hands it to the command's own file; the measuring commands each
// make a study of the assembly (app/study.h, cli/measuring_command.h).
//
// Exit statuses: 0 success; 1 a failed measurement or bad input (a file, a
// mesh, the settings, a --select name); 2 a malformed command line. Errors
// are one line on standard error, "tarvenholm: " and the message (a usage
// error ends with "; try 'tarvenholm --help'"); a failed run writes nothing
// to standard output and saves nothing. Output that cannot be written is a
// failure too, with the system's cause, except when the reader of a pipe
// has gone: that ends the run without a word.

#ifndef TARVENHOLM_CLI_CONSOLE_HOST_H_
#define TARVENHOLM_CLI_CONSOLE_HOST_H_

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace tarvenholm {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct ConsoleEnvironment {
  // The decimal symbol of the user's locale, read once at start.
  std::string decimal_symbol = ".";
  // Whether standard error is a terminal, for the progress line.
  bool stderr_is_terminal = false;
  // Its width in columns, when it is one.
  int terminal_columns = 80;
  // Standard input, which FILE "-" reads; null for none.
  std::istream* in = nullptr;
  // The line end of text output: LF, or CR LF in the Windows build.
  std::string line_end = "\n";
  // The system's error number of the first write to `out` that failed, 0
  // when there was none or nothing is known; null for the same.
  std::function<int()> output_error;
};

// Runs one command line; `args` excludes the program name. Output goes to
// `out` only once the run has succeeded, and is flushed and checked before
// the status is returned.
int RunConsoleHost(const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err, const ConsoleEnvironment& env);

// The decimal symbol of the user's LC_NUMERIC locale. The C locale is in
// force again when it returns.
std::string LocaleDecimalSymbol();

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_CONSOLE_HOST_H_
