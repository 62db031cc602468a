// The program's standard output as the system hands it over: a full disk
// and a pipe whose reader has gone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "cli/testing/program_test.h"

namespace tarvenholm {
namespace {

const char kBoat[] = R"({"title": "Boat", "root": {"name": "Boat",
  "components": [{"name": "Hull-1",
                  "body": {"centroid": [1, 0, -0.5], "volume": 2}}]}})";

class MainTest : public ProgramTest {};

// Every command's output, and the help and version, go through the same
// check: a failed write is the run's failure, with the system's cause.
TEST_F(MainTest, OutputThatCannotBeWrittenFailsTheRun) {
  Write("boat.json", kBoat);
  const std::vector<std::vector<std::string>> kCommands = {
      {"measure"},
      {"measure", "boat.json", "--format", "json"},
      {"measure", "boat.json", "--format", "csv"},
      {"measure", "boat.json", "--list"},
      {"float"},
      {"options"},
      {"options", "--decimals", "2"},
      {"--help"},
      {"measure", "--help"},
      {"--version"},
  };
  for (const std::vector<std::string>& args : kCommands) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const ProgramRun run = Run(args, ProgramOutput::kFullDisk);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("tarvenholm: cannot write the output: No space left on device.\n",
              run.err);
  }
}

TEST_F(MainTest, ReaderThatHasGoneEndsTheRunQuietly) {
  Write("boat.json", kBoat);
  const std::vector<std::vector<std::string>> kCommands = {
      {"measure"}, {"measure", "boat.json", "--format", "json"},
      {"float"},   {"options"},
      {"--help"},
  };
  for (const std::vector<std::string>& args : kCommands) {
    SCOPED_TRACE(args.back());
    const ProgramRun run = Run(args, ProgramOutput::kClosedPipe);
    EXPECT_EQ(SIGPIPE, run.signal);
    EXPECT_EQ("", run.err);
  }
}

// A usage error is written to standard error whatever standard output is.
TEST_F(MainTest, UsageErrorsAreOneLineWhateverTheOutput) {
  for (ProgramOutput output :
       {ProgramOutput::kCaptured, ProgramOutput::kFullDisk,
        ProgramOutput::kClosedPipe}) {
    const ProgramRun run = Run({"measure", "--units", "ft"}, output);
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(
        "tarvenholm: --units: ft not in {in,mm,m}; try 'tarvenholm measure "
        "--help'\n",
        run.err);
  }
}

}  // namespace
}  // namespace tarvenholm
