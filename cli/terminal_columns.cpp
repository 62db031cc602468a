/*
 * Asks the system for the width of the terminal on standard error and hands the answer, with
 * COLUMNS, to a function that only chooses. That choice touches no terminal, so it can be tested
 * with plain values.
 */
#include "cli/terminal_columns.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tarvenholm {

namespace {

constexpr int kDefaultColumns = 80;

std::optional<int> ColumnsOfTerminal() {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
    return info.srWindow.Right - info.srWindow.Left + 1;
#else
  winsize size{};
  // Fails when standard error is no terminal. Some terminals report 0 columns, which the chooser
  // passes over.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) return size.ws_col;
#endif
  return std::nullopt;
}

}  // namespace

int ChooseTerminalColumns(std::optional<int> from_terminal,
                          const char* columns_variable) {
  if (from_terminal && *from_terminal > 0) return *from_terminal;
  if (columns_variable != nullptr) {
    const std::string text = columns_variable;
    // Six digits at most, so std::stoi cannot overflow; "-5", "80x" and an empty text fall through
    // to 80.
    if (!text.empty() && text.size() <= 6 &&
        text.find_first_not_of("0123456789") == std::string::npos) {
      const int columns = std::stoi(text);
      if (columns > 0) return columns;
    }
  }
  return kDefaultColumns;
}

int TerminalColumns() {
  return ChooseTerminalColumns(ColumnsOfTerminal(), std::getenv("COLUMNS"));
}

}  // namespace tarvenholm
