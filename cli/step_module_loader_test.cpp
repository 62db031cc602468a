// The program finds its STEP module where the package installs it and
// where the build puts it, and names the package to install when it is
// missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/testing/run_program.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

// Lays out a small installation of its own: a copy of the program in bin, and no module until a
// test puts one there. The program looks for the module relative to where it stands, so a copy in
// another folder does not find the one from the build.
class StepModuleLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name =
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The test's name and the process number keep tests that run at the same time out of each
    // other's folders.
    root_ = fs::temp_directory_path() /
            ("tarvenholm_step_module_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    // The messages are compared with paths made from root_, so links in the temporary folder's
    // path are resolved here. canonical() needs an existing path and therefore follows the
    // creation of the folders.
    root_ = fs::canonical(root_);
    fs::copy_file(TARVENHOLM_PROGRAM, root_ / "bin" / "tarvenholm");
    // Not STEP: the reader's own complaint shows that the module ran.
    std::ofstream(root_ / "bad.step") << "not a STEP file\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  ProgramRun Measure(const std::string& file = "bad.step") {
    // Runs in root_, so files are named without a folder, and with HOME there too, which keeps the
    // user's own home out of the test.
    return RunProgram((root_ / "bin" / "tarvenholm").string(),
                      {"measure", file}, root_.string(),
                      {{"HOME", root_.string()}});
  }

  fs::path root_;
};

TEST_F(StepModuleLoaderTest, MissingModuleNamesItsPackageAndThePlacesLookedIn) {
  const ProgramRun run = Measure();
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(
      "tarvenholm: bad.step: cannot read STEP files: they are read by the "
      "package tarvenholm-step, which is not installed (its module "
      "tarvenholm-step.so is not in " +
          (root_ / TARVENHOLM_STEP_MODULE_DIR).string() + " or " +
          (root_ / "bin").string() +
          "); install it with 'sudo apt install tarvenholm-step'.\n",
      run.err);
  // JSON and STL files need no module.
  std::ofstream(root_ / "one.json")
      << R"({"root": {"name": "One", "components": [
             {"name": "Part-1", "body": {"centroid": [0, 0, 0], "volume": 1}}]}})";
  // Still without a module: it is needed when a STEP file is read, not when the program starts.
  const ProgramRun json = Measure("one.json");
  EXPECT_EQ(0, json.status) << json.err;
}

TEST_F(StepModuleLoaderTest,
       ModuleIsFoundInThePackageLayoutAndBesideTheProgram) {
  for (const fs::path& folder :
       {root_ / TARVENHOLM_STEP_MODULE_DIR, root_ / "bin"}) {
    SCOPED_TRACE(folder.string());
    // Makes the package's folder in the first round; bin exists already, which create_directories
    // accepts.
    fs::create_directories(folder);
    const fs::path module = folder / "tarvenholm-step.so";
    fs::copy_file(TARVENHOLM_STEP_MODULE, module);
    const ProgramRun run = Measure();
    EXPECT_EQ(1, run.status);
    // This complaint comes from the module's reader, so it proves that the module was found,
    // loaded and called, although the run fails.
    EXPECT_EQ("tarvenholm: bad.step: it is not a STEP file.\n", run.err);
    // Otherwise the second round could pass with the module left by the first.
    fs::remove(module);
  }
}

TEST_F(StepModuleLoaderTest, ModuleThatCannotLoadIsNamedWithTheReason) {
  fs::create_directories(root_ / TARVENHOLM_STEP_MODULE_DIR);
  const fs::path module =
      root_ / TARVENHOLM_STEP_MODULE_DIR / "tarvenholm-step.so";
  // A file with the right name that is no library: it is found, but the system's loader refuses
  // it.
  std::ofstream(module) << "not a shared object\n";
  const ProgramRun run = Measure();
  EXPECT_EQ(1, run.status);
  const std::string head =
      "tarvenholm: bad.step: cannot read STEP files: loading " +
      module.string() + " failed: ";
  // Only the beginning is compared, since the reason after it is the system's and its wording
  // varies.
  EXPECT_EQ(head, run.err.substr(0, head.size())) << run.err;
}

}  // namespace
}  // namespace tarvenholm
