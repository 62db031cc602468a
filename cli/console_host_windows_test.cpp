// The Windows build of the console host, run in-process: CR LF line ends,
// the STEP files it cannot read, and the settings it shares with the add-in
// in the registry.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/console_host.h"

namespace tarvenholm {
namespace {

// Calls the host's entry function directly with string streams in place of the console, and
// returns status and both outputs together. The environment sets only the line end, so the decimal
// symbol stays a point. Settings outlive a run and even the test program, so tests either fix the
// units by flags or put the defaults back.
struct Result {
  int status;
  std::string out;
  std::string err;
};

Result RunHost(const std::vector<std::string>& args) {
  ConsoleEnvironment env;
  env.line_end = "\r\n";
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunConsoleHost(args, out, err, env);
  return {status, out.str(), err.str()};
}

TEST(ConsoleHostWindowsTest, TextEndsLinesWithCrLf) {
  const char* path = "tarvenholm_windows_test.json";
  std::ofstream(path) << R"({"root": {"name": "A", "components": [
    {"name": "P-1", "body": {"centroid": [1, 0, 0], "volume": 1}}]}})";
  // The report's units are this run's, whatever another program of the
  // test run stored.
  const Result run =
      RunHost({"measure", path, "--list", "--units", "m", "--decimals", "1"});
  // Removed before the checks, so no file is left behind when one fails.
  std::remove(path);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(
      "tarvenholm_windows_test\r\n\r\nMass = 1000.0 kilograms\r\n\r\n"
      "Volume = 1.0 cubic meters\r\n\r\n"
      "Displacement = 1025.0 kilograms in Sea Water\r\n\r\n"
      "Center of mass: ( meters )\r\n\tX = 1.0\r\n\tY = .0\r\n\tZ = .0\r\n"
      "\r\n"
      "Center of volume: ( meters )\r\n\tX = 1.0\r\n\tY = .0\r\n\tZ = .0\r\n",
      run.out);
}

// CLI11 would take "/anything" for an option on Windows; here it is a path
// as on every system, whether or not the file is there.
TEST(ConsoleHostWindowsTest, APathStartingWithASlashIsTheFile) {
  const std::string name = "tarvenholm_slash_test.json";
  std::ofstream(name) << R"({"root": {"name": "A", "components": [
    {"name": "P-1", "body": {"centroid": [1, 0, 0], "volume": 1}}]}})";
  // The file's full path on the current drive, without the drive letter.
  std::string slashed = std::filesystem::current_path().string();
  if (slashed.size() >= 2 && slashed[1] == ':') slashed.erase(0, 2);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  if (slashed.empty() || slashed.back() != '/') slashed += '/';
  slashed += name;
  ASSERT_EQ('/', slashed[0]);

  const Result found =
      RunHost({"measure", slashed, "--units", "m", "--decimals", "1"});
  std::remove(name.c_str());
  EXPECT_EQ(0, found.status) << found.err;
  EXPECT_EQ(0u, found.out.find("Mass = 1000.0 kilograms\r\n")) << found.out;
  EXPECT_EQ("", found.err);

  const Result missing = RunHost({"measure", "/data/boat.json"});
  EXPECT_EQ(1, missing.status);
  EXPECT_EQ(0u, missing.err.find("tarvenholm: /data/boat.json: cannot open "
                                 "the assembly file: "))
      << missing.err;
  // An option that only Windows-style parsing would know is no option.
  const Result option = RunHost({"measure", "/help"});
  EXPECT_EQ(1, option.status);
  EXPECT_EQ("", option.out);
}

TEST(ConsoleHostWindowsTest, StepFilesAreRefusedByName) {
  // No such file is created: the refusal rests on the extension, in either case, and comes before
  // any attempt to open it.
  const Result run = RunHost({"measure", "boat.STP"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(
      "tarvenholm: boat.STP: this build of tarvenholm cannot read STEP files "
      "(they need OpenCASCADE, which the Windows build leaves out); use the "
      "Linux build.\n",
      run.err);
  EXPECT_NE(std::string::npos,
            RunHost({"--help"}).out.find("This build cannot read STEP files"));
}

TEST(ConsoleHostWindowsTest, OptionsAreStoredWhereTheAddinReadsThem) {
  const Result changed =
      RunHost({"options", "--units", "mm", "--decimals", "2"});
  EXPECT_EQ(0, changed.status);
  EXPECT_EQ(
      "Lightweight=0\r\nSuppressed=0\r\nCoordSys=0\r\nUnits=1\r\n"
      "Decimals=2\r\n",
      changed.out);
  EXPECT_EQ(changed.out, RunHost({"options"}).out);
  const Result measured = RunHost({"measure"});
  EXPECT_EQ(0, measured.status);
  // No flags are given, so grams and two decimals can come only from the stored settings.
  EXPECT_EQ(0u, measured.out.find("Mass = 2749587.96 grams\r\n"));
  // Puts back the default units and decimals, since the registry keeps them for later programs.
  EXPECT_EQ(0, RunHost({"options", "--units", "m", "--decimals", "4"}).status);
}

}  // namespace
}  // namespace tarvenholm
