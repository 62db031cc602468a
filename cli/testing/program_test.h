// A test that runs the built tarvenholm program (TARVENHOLM_PROGRAM) in a
// scratch folder of its own, with its own HOME and settings folder and the
// C locale, so no user's stored settings reach it.

#ifndef TARVENHOLM_CLI_TESTING_PROGRAM_TEST_H_
#define TARVENHOLM_CLI_TESTING_PROGRAM_TEST_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cli/testing/run_program.h"

namespace tarvenholm {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test =
        ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("tarvenholm_" + std::string(test->test_suite_name()) + "_" +
               std::to_string(::getpid()) + "_" + test->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "home");
    env_ = {{"HOME", (folder_ / "home").string()},
            {"XDG_CONFIG_HOME", (folder_ / "config").string()},
            {"LC_ALL", "C"}};
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  ProgramRun Run(const std::vector<std::string>& args,
                 ProgramOutput output = ProgramOutput::kCaptured) {
    return RunProgram(TARVENHOLM_PROGRAM, args, folder_.string(), env_, output);
  }
  // The same with `input` on standard input, through a pipe.
  ProgramRun RunWithInput(const std::vector<std::string>& args,
                          const std::string& input) {
    return RunProgram(TARVENHOLM_PROGRAM, args, folder_.string(), env_,
                      ProgramOutput::kCaptured, &input);
  }
  // Writes `text` to `name` in the scratch folder, making its folders.
  void Write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((folder_ / name).parent_path());
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }

  std::filesystem::path folder_;
  std::map<std::string, std::string> env_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_TESTING_PROGRAM_TEST_H_
