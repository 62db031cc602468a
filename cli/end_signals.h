// The signals that end the console host from outside (SIGINT, SIGTERM,
// SIGHUP): each removes the temporaries of the outputs not yet in place,
// then ends the program by the same signal, as it would have ended.

#ifndef TARVENHOLM_CLI_END_SIGNALS_H_
#define TARVENHOLM_CLI_END_SIGNALS_H_

namespace tarvenholm {

// Installs the handlers. A signal the parent left ignored (as nohup leaves
// SIGHUP) stays ignored.
void CleanUpOnEndSignals();

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_END_SIGNALS_H_
