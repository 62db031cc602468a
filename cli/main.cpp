// The `tarvenholm` program: the console host's entry point.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/console_host.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
  tarvenholm::ConsoleEnvironment env;
  env.decimal_symbol = tarvenholm::LocaleDecimalSymbol();
#ifdef _WIN32
  // The line ends are written as they are; the C runtime must not add CRs.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  env.line_end = "\r\n";
  env.stderr_is_terminal = _isatty(_fileno(stderr)) != 0;
#else
  env.stderr_is_terminal = isatty(STDERR_FILENO) != 0;
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  return tarvenholm::RunConsoleHost(args, std::cout, std::cerr, env);
}
