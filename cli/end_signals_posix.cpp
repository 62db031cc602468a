#include <signal.h>

#include "base/atomic_file.h"
#include "cli/end_signals.h"

namespace tarvenholm {

namespace {

void EndBySignal(int number) {
  RemoveUncommittedTemporaries();
  // The signal stays blocked until the handler returns, then ends the
  // program with its default action.
  signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

void CleanUpOnEndSignals() {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (sigaction(number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
      continue;
    struct sigaction action = {};
    action.sa_handler = EndBySignal;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
  }
}

}  // namespace tarvenholm
