// Outputs that would land on an input or on one another: refused before
// anything is written, every file left as it was. Runs the program on a
// small assembly of a mesh and a point body in a scratch folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/testing/program_files.h"
#include "cli/testing/program_test.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Checks how the program treats output paths that resolve to one of its inputs or to each other.
// SetUp builds a small assembly in the scratch folder, with a link and a subfolder that let one
// file be named in several ways. Files() takes a snapshot of the folder, and the refusal tests
// compare it after each run with the one taken before the first. The last test covers the
// permitted case, saving an assembly onto itself.
class OutputPathsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Write("hull.stl", BoxStl(4, 2, 1));
    Write("spare.stl", BoxStl(1, 1, 1));
    // The spare is suppressed: this run does not read it, but the assembly
    // names it all the same.
    Write("boat.json", R"({"title": "Boat", "density": 200, "root": {
      "name": "Boat", "components": [
        {"name": "Hull-1", "body": {"mesh": "hull.stl"}},
        {"name": "Spare-1", "state": "suppressed",
         "body": {"mesh": "spare.stl"}},
        {"name": "Weight-1",
         "body": {"centroid": [2, 0, 0.2], "volume": 0, "mass": 300}}]}})");
    // The target is relative, so it resolves from the link's own folder and reaches the boat.json
    // beside it.
    fs::create_symlink("boat.json", folder_ / "link.json");
    // The folder has to exist for a path such as sub/../hull.stl to resolve on file systems that
    // walk each component.
    fs::create_directories(folder_ / "sub");
  }

  // Every file of the scratch folder and its contents.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      // is_regular_file() follows links, so link.json would pass without the second check. Leaving
      // links out also means that a run replacing link.json with a real file adds a key and breaks
      // the comparison.
      if (entry.is_regular_file() && !entry.is_symlink())
        files[fs::relative(entry.path(), folder_).string()] =
            Slurp(entry.path());
    }
    return files;
  }
};

TEST_F(OutputPathsTest, AnOutputOnAFileTheAssemblyReadsIsRefused) {
  // The rows reach an input by its plain name, through a link and by a detour through sub. They
  // include the suppressed spare and a mesh given directly as the input.
  const std::vector<std::vector<std::string>> kRuns = {
      {"measure", "boat.json", "--svg", "boat.json"},
      {"measure", "boat.json", "--svg", "link.json"},
      {"measure", "boat.json", "--svg", "sub/../hull.stl"},
      {"measure", "boat.json", "--save", "hull.stl"},
      {"measure", "boat.json", "--save", "spare.stl"},
      {"float", "boat.json", "--wetted-mesh", "hull.stl"},
      {"float", "boat.json", "--svg", "boat.json"},
      {"hydrostatics", "boat.json", "--drafts", "0:1:0.5", "--svg", "hull.stl"},
      {"stability", "boat.json", "--svg", "hull.stl"},
      {"stability", "hull.stl", "--svg", "hull.stl"},
      {"measure", "boat.json", "--html", "boat.json"},
      {"float", "boat.json", "--html", "hull.stl"},
      {"hydrostatics", "boat.json", "--drafts", "0:1:0.5", "--html",
       "link.json"},
      {"stability", "boat.json", "--html", "sub/../hull.stl"},
  };
  // One snapshot serves all rows, so a row that does change a file makes the later rows fail too;
  // look at the first failure.
  const std::map<std::string, std::string> before = Files();
  for (const std::vector<std::string>& args : kRuns) {
    const std::string run = ::testing::PrintToString(args);
    const ProgramRun result = Run(args);
    EXPECT_EQ(1, result.status) << run;
    EXPECT_THAT(result.err, HasSubstr("would overwrite")) << run;
    EXPECT_THAT(result.err, HasSubstr("nothing was written")) << run;
    // Empty standard output shows that the refusal comes before any results are printed.
    EXPECT_EQ("", result.out) << run;
    EXPECT_EQ(before, Files()) << run;
  }
}

TEST_F(OutputPathsTest, TwoOutputsOnOneFileAreAUsageError) {
  // Gives some rows a clash on a file that already exists, while x.json and r.html are absent, so
  // the match can't depend on the file being there.
  Write("old.svg", "old");
  const std::vector<std::vector<std::string>> kRuns = {
      {"measure", "boat.json", "--save", "x.json", "--svg", "x.json"},
      {"measure", "boat.json", "--save", "sub/x.json", "--svg",
       "./sub/../sub/x.json"},
      {"float", "boat.json", "--svg", "old.svg", "--wetted-mesh", "old.svg"},
      {"measure", "boat.json", "--svg", "r.html", "--html", "r.html"},
      {"measure", "boat.json", "--save", "x.json", "--html", "x.json"},
      {"float", "boat.json", "--html", "old.svg", "--wetted-mesh", "old.svg"},
      {"hydrostatics", "boat.json", "--drafts", "0:1:0.5", "--svg", "r",
       "--html", "./r"},
      {"stability", "boat.json", "--html", "old-link.svg", "--svg", "old.svg"},
  };
  fs::create_symlink("old.svg", folder_ / "old-link.svg");
  const std::map<std::string, std::string> before = Files();
  for (const std::vector<std::string>& args : kRuns) {
    const std::string run = ::testing::PrintToString(args);
    const ProgramRun result = Run(args);
    // A clash between outputs exits with 2, whereas an output landing on an input exits with 1.
    EXPECT_EQ(2, result.status) << run;
    EXPECT_THAT(result.err, HasSubstr("are one file")) << run;
    EXPECT_EQ(before, Files()) << run;
  }
  // Here the link is given to --svg and the real file to --wetted-mesh.
  const ProgramRun linked = Run({"float", "boat.json", "--svg", "old-link.svg",
                                 "--wetted-mesh", "old.svg"});
  EXPECT_EQ(2, linked.status) << linked.err;
  EXPECT_EQ(before, Files());
}

TEST_F(OutputPathsTest, SaveMayWriteItsOwnAssemblyBack) {
  const ProgramRun saved = Run({"measure", "boat.json", "--save", "boat.json"});
  EXPECT_EQ(0, saved.status) << saved.err;
  // Reads through the link what the first run left in boat.json, so the saved assembly must also
  // load again.
  const ProgramRun through_link =
      Run({"measure", "link.json", "--save", "link.json", "--svg", "b.svg"});
  EXPECT_EQ(0, through_link.status) << through_link.err;
  // Saving through the link must not replace it with a regular file.
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.json"));
  EXPECT_THAT(Slurp(folder_ / "b.svg"), HasSubstr("<svg"));
}

}  // namespace
}  // namespace tarvenholm
