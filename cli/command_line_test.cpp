// Runs the built tarvenholm program with number options written in every
// way strtod and the option parser would take: only plain decimal text is a
// number; the rest is a usage error naming the option and the text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/testing/program_test.h"

namespace tarvenholm {
namespace {

using CommandLineTest = ProgramTest;

// Drives a table of command lines through the built program, one run per row, and compares exit
// status and error text exactly. Accepted rows must end with status 0 and a silent standard error.
// Refused rows must end with status 2, the row's message followed by the help hint of the command
// that was run, and an empty standard output.
TEST_F(CommandLineTest, NumbersAreStrictlyDecimal) {
  // The shared messages stop at the opening quote, so a row appends the offending text and the
  // closing quote: decimals + "0x3'" ends in "not '0x3'".
  const std::string decimals =
      "tarvenholm: --decimals: must be a whole number from 0 to 6 in decimal "
      "digits, not '";
  // Starts at the colon because --density and --draft give the same message; the row puts the
  // program and option name in front.
  const std::string positive = ": must be a positive decimal number, not '";
  const std::string water =
      "tarvenholm: --water-density: must be a density from 900 (fresh "
      "water) to 1300 (brine) kg/m^3, not '";
  struct Case {
    // Each element is one whole argument, so the blanks in " 3" and "5 " belong to the value and
    // must come back inside the quotes of the message.
    std::vector<std::string> args;
    std::string refusal;  // the error before its hint; empty: accepted
  };
  // No row names a file, so the measuring commands work on the built-in sample. "-1" has a message
  // of its own because it fails on range, not on spelling. For --water-density, 900 and 1300 are
  // accepted as the ends of the range and 1300.01 is refused; 1e308 fits a double but is out of
  // range, while 1e400 given to --density overflows one.
  const Case kCases[] = {
      {{"measure", "--decimals", "3"}, ""},
      {{"measure", "--decimals", "0"}, ""},
      {{"measure", "--decimals", "0x3"}, decimals + "0x3'"},
      {{"measure", "--decimals", "010"}, decimals + "010'"},
      {{"measure", "--decimals", "03"}, decimals + "03'"},
      {{"measure", "--decimals", "0b11"}, decimals + "0b11'"},
      {{"measure", "--decimals", "+3"}, decimals + "+3'"},
      {{"measure", "--decimals", "3.0"}, decimals + "3.0'"},
      {{"measure", "--decimals", " 3"}, decimals + " 3'"},
      {{"measure", "--decimals", "-1"},
       "tarvenholm: --decimals: Value -1 not in range 0 to 6"},
      {{"options", "--decimals", "0x3"}, decimals + "0x3'"},
      {{"float", "--decimals", "0x3"}, decimals + "0x3'"},
      {{"measure", "--density", "1000"}, ""},
      {{"measure", "--density", "1e3"}, ""},
      {{"measure", "--density", ".5"}, ""},
      {{"measure", "--density", "7850.5"}, ""},
      {{"measure", "--density", "0x10"},
       "tarvenholm: --density" + positive + "0x10'"},
      {{"measure", "--density", "0x1p4"},
       "tarvenholm: --density" + positive + "0x1p4'"},
      {{"measure", "--density", "inf"},
       "tarvenholm: --density" + positive + "inf'"},
      {{"measure", "--density", "nan"},
       "tarvenholm: --density" + positive + "nan'"},
      {{"measure", "--density", "1e400"},
       "tarvenholm: --density" + positive + "1e400'"},
      {{"measure", "--density", "+5"},
       "tarvenholm: --density" + positive + "+5'"},
      {{"measure", "--density", "1e"},
       "tarvenholm: --density" + positive + "1e'"},
      {{"measure", "--density", "."},
       "tarvenholm: --density" + positive + ".'"},
      {{"measure", "--density", "5 "},
       "tarvenholm: --density" + positive + "5 '"},
      {{"float", "--density", "0x10"},
       "tarvenholm: --density" + positive + "0x10'"},
      {{"float", "--water-density", "0x400"}, water + "0x400'"},
      {{"float", "--water-density", "900", "--quiet"}, ""},
      {{"stability", "--water-density", "1300", "--heel", "0:10:10", "--quiet"},
       ""},
      {{"hydrostatics", "--drafts", "1:2:1", "--water-density", "1300.01"},
       water + "1300.01'"},
      {{"stability", "--water-density", "1e308"}, water + "1e308'"},
      {{"float", "--draft", "0x1"}, "tarvenholm: --draft" + positive + "0x1'"},
      {{"float", "--heel", "0x1"},
       "tarvenholm: --heel: must be a number of degrees between -180 and 180, "
       "not '0x1'"},
      {{"float", "--trim", "+1"},
       "tarvenholm: --trim: must be a number of degrees between -90 and 90, "
       "not '+1'"},
      {{"float", "--keel-z", "0x1p2"},
       "tarvenholm: --keel-z: must be a number, not '0x1p2'"},
      {{"stability", "--keel-z", "nan"},
       "tarvenholm: --keel-z: must be a number, not 'nan'"},
      {{"stability", "--downflooding", "0x10"},
       "tarvenholm: --downflooding: needs an angle above 0 and at most 180 "
       "degrees, not '0x10'"},
      {{"stability", "--heel", "0:0x10:5"},
       "tarvenholm: --heel: needs FROM:TO:STEP in degrees, -180 <= FROM <= "
       "TO <= 180, STEP > 0, at most 3601 angles, not '0:0x10:5'"},
      {{"hydrostatics", "--drafts", "0x1:2:1"},
       "tarvenholm: --drafts needs FROM:TO:STEP, three numbers in the length "
       "unit of --units, not '0x1:2:1'"},
      {{"hydrostatics", "--drafts", "1:2:1", "--trim", "0x1"},
       "tarvenholm: --trim: must be a number of degrees between -90 and 90, "
       "not '0x1'"},
  };
  for (const Case& c : kCases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    // Names the failing row's command line; the checks below are EXPECT, so the remaining rows
    // still run.
    SCOPED_TRACE(line);
    const ProgramRun run = Run(c.args);
    if (c.refusal.empty()) {
      EXPECT_EQ(0, run.status);
      EXPECT_EQ("", run.err);
    } else {
      // Status 2 marks a usage error; a failed measurement would give 1.
      EXPECT_EQ(2, run.status);
      // The hint names the command from the first argument, so a float row ends with "; try
      // 'tarvenholm float --help'" and a line break.
      EXPECT_EQ(c.refusal + "; try 'tarvenholm " + c.args[0] + " --help'\n",
                run.err);
      EXPECT_EQ("", run.out);
    }
  }
}

}  // namespace
}  // namespace tarvenholm
