// "-" as the assembly file reads it from standard input; "-" as an output
// file writes that output to standard output in place of the report. Runs
// the program on a small assembly of a mesh and a point body.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/testing/program_files.h"
#include "cli/testing/program_test.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// No title: the file's name gives it, "stdin" on standard input.
const char kBoat[] = R"({"density": 200, "root": {
  "name": "Boat", "components": [
    {"name": "Hull-1", "body": {"mesh": "hull.stl"}},
    {"name": "Weight-1",
     "body": {"centroid": [2, 0, 0.2], "volume": 0, "mass": 300}}]}})";

// Puts the mesh and the assembly in the test's folder before each test. hull.stl is a box 4 m
// long, 2 m wide and 1 m high. boat.json holds the same text that the tests also pipe in, so a run
// from the file and a run from standard input can be compared.
class StandardStreamsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Write("hull.stl", BoxStl(4, 2, 1));
    Write("boat.json", kBoat);
  }
};

TEST_F(StandardStreamsTest, AnAssemblyOnStandardInputIsStdin) {
  const ProgramRun from_file = Run({"measure", "boat.json", "--list"});
  ASSERT_EQ(0, from_file.status) << from_file.err;
  // Has to be an ASSERT: the comparison below cuts the first four characters off this output,
  // which is right only when they are "boat".
  ASSERT_THAT(from_file.out, StartsWith("boat\n"));
  // A pipe, no regular file, its mesh found from the working folder.
  const ProgramRun piped = RunWithInput({"measure", "-", "--list"}, kBoat);
  EXPECT_EQ(0, piped.status) << piped.err;
  EXPECT_EQ("", piped.err);
  // substr(4) drops "boat" and keeps the newline and all that follows, so the two outputs may
  // differ in the title alone.
  EXPECT_EQ("stdin" + from_file.out.substr(4), piped.out);

  // Saved elsewhere, its mesh is named from there.
  fs::create_directories(folder_ / "sub");
  // The saved file lies one folder below the mesh, so a path copied unchanged as "hull.stl" would
  // no longer lead to it; the text must say "../hull.stl".
  const ProgramRun saved =
      RunWithInput({"measure", "-", "--save", "sub/boat.json"}, kBoat);
  EXPECT_EQ(0, saved.status) << saved.err;
  const std::string text = Slurp(folder_ / "sub/boat.json");
  EXPECT_THAT(text, HasSubstr("\"title\": \"stdin\""));
  EXPECT_THAT(text, HasSubstr("\"mesh\": \"../hull.stl\""));

  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err;
  };
  // Status 1 stands for input that cannot be used, status 2 for a command line that is refused. In
  // the first case the input is nine characters long, so the parser meets its end at column 10.
  const Case kCases[] = {
      {{"measure", "-"},
       "{\"root\": ",
       1,
       "tarvenholm: stdin: at line 1, column 10: malformed JSON: syntax "
       "error while parsing value - unexpected end of input; expected '[', "
       "'{', or a literal.\n"},
      {{"float", "-", "--select", "Keel-1"},
       kBoat,
       1,
       "tarvenholm: stdin: --select names the component \"Keel-1\", which the "
       "file does not have.\n"},
      {{"measure", "-", "--save", "-"},
       kBoat,
       2,
       "tarvenholm: --save - would write the assembly back onto standard "
       "input, where it came from; name a file to save it in; try "
       "'tarvenholm measure --help'\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramRun run = RunWithInput(c.args, c.input);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.err, run.err);
    // A failed run must leave standard output empty, so that whatever reads it gets no half
    // report.
    EXPECT_EQ("", run.out);
  }
}

TEST_F(StandardStreamsTest, AnOutputNamedDashTakesTheReportsPlace) {
  struct Case {
    std::vector<std::string> to_file;  // writes out.file
    std::string option;                // the output given as "-" instead
  };
  // The output's file name has to be the last argument in each case, because the loop turns that
  // one into "-" for the second run.
  const Case kCases[] = {
      {{"measure", "boat.json", "--svg", "out.file"}, "--svg"},
      {{"measure", "boat.json", "--save", "out.file"}, "--save"},
      {{"float", "boat.json", "--svg", "out.file"}, "--svg"},
      {{"hydrostatics", "boat.json", "--drafts", "0:1:0.5", "--svg",
        "out.file"},
       "--svg"},
      {{"stability", "boat.json", "--heel", "0:30:10", "--svg", "out.file"},
       "--svg"},
      {{"measure", "boat.json", "--html", "out.file"}, "--html"},
      {{"float", "boat.json", "--html", "out.file"}, "--html"},
      {{"hydrostatics", "boat.json", "--drafts", "0:1:0.5", "--html",
        "out.file"},
       "--html"},
      {{"stability", "boat.json", "--heel", "0:30:10", "--html", "out.file"},
       "--html"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.to_file));
    const ProgramRun to_file = Run(c.to_file);
    ASSERT_EQ(0, to_file.status) << to_file.err;
    const std::string expected = Slurp(folder_ / "out.file");
    // Without this, an empty file would match an empty standard output and the comparison would
    // prove nothing.
    ASSERT_FALSE(expected.empty());
    // The cases share one file name; removing it keeps a later case from reading what an earlier
    // one wrote.
    fs::remove(folder_ / "out.file");
    std::vector<std::string> args = c.to_file;
    args.back() = "-";
    const ProgramRun to_standard = Run(args);
    EXPECT_EQ(0, to_standard.status) << to_standard.err;
    EXPECT_EQ(expected, to_standard.out);
    // Notes go to standard error in both runs and must not change with the place of the output.
    EXPECT_EQ(to_file.err, to_standard.err);
    // "-" must not be taken for an ordinary name and leave a file called that.
    EXPECT_FALSE(fs::exists(folder_ / "-"));
  }

  // Standard output has room for one thing: two outputs named "-" are refused, and so is one
  // beside --list, which prints there as well. --wetted-mesh does not take "-" even alone. These
  // are errors of usage, hence status 2 and a message that ends by pointing to --help.
  const std::vector<std::vector<std::string>> kRefused = {
      {"measure", "boat.json", "--svg", "-", "--save", "-"},
      {"measure", "boat.json", "--svg", "-", "--list"},
      {"measure", "boat.json", "--html", "-", "--list"},
      {"stability", "boat.json", "--svg", "-", "--html", "-"},
      {"float", "boat.json", "--wetted-mesh", "-"},
  };
  for (const std::vector<std::string>& args : kRefused) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProgramRun run = Run(args);
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_THAT(run.err, HasSubstr(" --help'\n"));
    EXPECT_FALSE(fs::exists(folder_ / "-"));
  }
}

}  // namespace
}  // namespace tarvenholm
