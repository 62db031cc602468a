// A console host ended by a signal while an output is being written: in a
// child process, the handlers installed, a file half written, the signal
// raised. The child must end by that signal, the old file intact and no
// temporary left.

#include "cli/end_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/atomic_file.h"
#include "base/testing/scratch_files.h"
#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

class EndSignalsTest : public ScratchFilesTest {
 protected:
  // Runs a child that installs the handlers (after ignoring SIGHUP when
  // `hup_ignored`), starts replacing out.json, raises `number` and exits
  // with 7 if it is still alive. Returns its wait status.
  int RunChild(int number, bool hup_ignored) {
    const std::string path = Path("out.json");
    const pid_t child = fork();
    if (child == 0) {
      if (hup_ignored) signal(SIGHUP, SIG_IGN);
      CleanUpOnEndSignals();
      AtomicFile file(path, "write the assembly");
      file.Write("half of the new");
      raise(number);
      _exit(7);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }
};

TEST_F(EndSignalsTest, EachEndingSignalTakesTheTemporaryWithIt) {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    Write("out.json", "the old contents");
    const int status = RunChild(number, false);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(number, WTERMSIG(status));
    EXPECT_EQ("the old contents", Read(Path("out.json")));
    EXPECT_EQ(std::vector<std::string>{"out.json"}, Entries());
  }
}

TEST_F(EndSignalsTest, AHangupTheParentIgnoresStaysIgnored) {
  Write("out.json", "the old contents");
  const int status = RunChild(SIGHUP, true);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(7, WEXITSTATUS(status));
  EXPECT_EQ("the old contents", Read(Path("out.json")));
}

}  // namespace
}  // namespace tarvenholm
