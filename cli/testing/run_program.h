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
  std::string out;
  std::string err;
};

// Runs `program` with `args` in `folder`, with exactly the variables of
// `env` (plus PATH), standard input empty.
ProgramRun RunProgram(const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& folder,
                      const std::map<std::string, std::string>& env);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_TESTING_RUN_PROGRAM_H_
