// The number of processors this process may run on, for the threads that
// measure large files: the calling thread and one helper for each other
// processor. Found from the process's CPU affinity (so that `taskset -c 0`
// gives 1), or from the processor count where there is none.

#ifndef TARVENHOLM_CLI_PROCESSOR_COUNT_H_
#define TARVENHOLM_CLI_PROCESSOR_COUNT_H_

namespace tarvenholm {

// At least 1.
int ProcessorCount();

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_PROCESSOR_COUNT_H_
