// Runs of `tarvenholm options` at the same time, as two terminals or
// scripts start them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/testing/program_test.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

class OptionsCommandTest : public ProgramTest {
 protected:
  fs::path SettingsFile() const {
    return folder_ / "config" / "Quorvel" / "settings.ini";
  }
  std::string Settings() const {
    std::ifstream in(SettingsFile(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// Each run loads all five settings and saves all five; without taking turns
// one run's save writes back the value the other has just changed.
TEST_F(OptionsCommandTest, RunsAtOnceKeepEachOthersChanges) {
  fs::create_directories(folder_ / "first");
  fs::create_directories(folder_ / "second");
  const char* const kUnits[] = {"in", "mm"};
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    const int decimals = round % 7;
    const int units = round % 2;
    ProgramRun first, second;
    std::thread other([&] {
      first = RunProgram(TARVENHOLM_PROGRAM,
                         {"options", "--decimals", std::to_string(decimals)},
                         (folder_ / "first").string(), env_);
    });
    second =
        RunProgram(TARVENHOLM_PROGRAM, {"options", "--units", kUnits[units]},
                   (folder_ / "second").string(), env_);
    other.join();
    ASSERT_EQ(0, first.status) << first.err;
    ASSERT_EQ(0, second.status) << second.err;
    const std::string settings = Settings();
    ASSERT_NE(std::string::npos,
              settings.find("Decimals=" + std::to_string(decimals) + "\n"))
        << settings;
    ASSERT_NE(std::string::npos,
              settings.find("Units=" + std::to_string(units) + "\n"))
        << settings;
  }
  // The lock file stays beside the settings; nothing else is left.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(SettingsFile().parent_path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"settings.ini", "settings.ini.lock"}),
            names);
}

TEST_F(OptionsCommandTest, LockThatCannotBeTakenNamesItsFile) {
  // A folder where the lock file goes.
  fs::create_directories(SettingsFile().string() + ".lock");
  const ProgramRun run = Run({"options", "--units", "mm"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_EQ("tarvenholm: " + SettingsFile().string() +
                ".lock: cannot lock the settings: Is a directory.\n",
            run.err);
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

}  // namespace
}  // namespace tarvenholm
