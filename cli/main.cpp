// The `tarvenholm` program: the console host's entry point, and its edge to
// the system: standard output, the signal a closed pipe raises and those
// that end it, line ends.

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/console_host.h"
#include "cli/terminal_columns.h"
#ifndef _WIN32
#include "cli/end_signals.h"
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// Standard output written with the system's own calls, so that a failed
// write keeps its error number for the message (std::cout only reports that
// something failed). Once a write has failed, every later one fails too:
// no output with a hole in it.
class StandardOutputBuffer : public std::streambuf {
 public:
  StandardOutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const char* next = pbase();
    size_t left = static_cast<size_t>(pptr() - pbase());
    setp(buffer_, buffer_ + sizeof buffer_);
    if (error_ != 0) return false;
    while (left > 0) {
#ifdef _WIN32
      const int chunk = static_cast<int>(left < 0x10000000 ? left : 0x10000000);
      const int written = _write(1, next, static_cast<unsigned>(chunk));
#else
      const ssize_t written = write(STDOUT_FILENO, next, left);
#endif
      if (written < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      next += written;
      left -= static_cast<size_t>(written);
    }
    return true;
  }

  char buffer_[1 << 16];
  int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  tarvenholm::ConsoleEnvironment env;
  env.decimal_symbol = tarvenholm::LocaleDecimalSymbol();
#ifdef _WIN32
  // The line ends are written as they are; the C runtime must not add CRs.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  env.line_end = "\r\n";
  env.stderr_is_terminal = _isatty(_fileno(stderr)) != 0;
#else
  // A reader that stops reading ends the program quietly, as it ends other
  // command-line tools, even when the parent left SIGPIPE ignored or
  // blocked.
  signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
  tarvenholm::CleanUpOnEndSignals();
  env.stderr_is_terminal = isatty(STDERR_FILENO) != 0;
#endif
  if (env.stderr_is_terminal)
    env.terminal_columns = tarvenholm::TerminalColumns();
  static StandardOutputBuffer buffer;
  std::ostream out(&buffer);
  env.output_error = [] { return buffer.error(); };
  env.in = &std::cin;
  std::vector<std::string> args(argv + 1, argv + argc);
  return tarvenholm::RunConsoleHost(args, out, std::cerr, env);
}
