// How many columns wide the terminal on standard error is, for the
// progress line: as the terminal says (TIOCGWINSZ, or the console's window
// on Windows), else as COLUMNS says, else 80.

#ifndef TARVENHOLM_CLI_TERMINAL_COLUMNS_H_
#define TARVENHOLM_CLI_TERMINAL_COLUMNS_H_

#include <optional>

namespace tarvenholm {

// At least 1.
int TerminalColumns();

// The choice TerminalColumns makes: `from_terminal` when it is positive,
// else `columns_variable` (COLUMNS, or null) when it is a whole positive
// number, else 80.
int ChooseTerminalColumns(std::optional<int> from_terminal,
                          const char* columns_variable);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_TERMINAL_COLUMNS_H_
