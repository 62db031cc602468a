// Runs the built tarvenholm program for tests, as a shell user would: its
// own environment, a working folder, and whole captured outputs.

#ifndef TARVENHOLM_CLI_TESTING_RUN_PROGRAM_H_
#define TARVENHOLM_CLI_TESTING_RUN_PROGRAM_H_

#include <map>
#include <string>
#include <vector>

namespace tarvenholm {

struct ProgramRun {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  int signal = 0;   // the signal that ended it, or 0
  std::string out;
  std::string err;
};

// Where the program's standard output goes.
enum class ProgramOutput {
  kCaptured,    // a file, read back into ProgramRun::out
  kFullDisk,    // /dev/full: every write fails with ENOSPC
  kClosedPipe,  // a pipe whose reader has gone before the program starts;
                // the program starts with SIGPIPE ignored, as some parents
                // leave it
};

// Runs `program` with `args` in `folder`, with exactly the variables of
// `env` (plus PATH), standard input empty, or a pipe that holds `input`
// (at most 64 KiB, what a pipe holds before its writer waits) when given.
ProgramRun RunProgram(const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& folder,
                      const std::map<std::string, std::string>& env,
                      ProgramOutput output = ProgramOutput::kCaptured,
                      const std::string* input = nullptr);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_TESTING_RUN_PROGRAM_H_
