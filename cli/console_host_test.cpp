// Runs the built tarvenholm program on small files written by the tests and
// compares its whole output, as a shell user or a script sees it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <Interface_Static.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/testing/program_files.h"
#include "cli/testing/program_test.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Most tests here follow one path: write small input files into the test's folder, run the program
// with a list of arguments, then compare its exit status, standard output and standard error with
// exact text. The expected figures are worked out by hand from the bodies in those inputs, so a
// change to a fixture means recomputing the reports that depend on it. Shared fixtures and helpers
// come first; later tests compare the other formats, the STEP reader and the drawing with the text
// report. Settings are read from and written to a file under the test's own folder, so the order
// of runs within one test matters.
constexpr double kPi = 3.14159265358979323846;

// Two parts, one with a density of its own: 4000 kg, 2.25 m^3.
const char kBoat[] = R"({
  "title": "Boat",
  "density": 1000,
  "root": {"name": "Boat", "components": [
    {"name": "Hull-1", "body": {"centroid": [1, 0, 0.5], "volume": 2}},
    {"name": "Keel-1", "density": 8000,
     "body": {"centroid": [1, 0, -1], "volume": 0.25}}
  ]}
})";

// Worked from kBoat: the hull is 2 m^3 at 1000 = 2000 kg and the keel 0.25 m^3 at 8000 = 2000 kg.
// Mass centre Z is (2000 * 0.5 - 2000 * 1) / 4000 = -0.25, volume centre Z is (2 * 0.5 - 0.25) /
// 2.25 = 0.3333, and the displacement is 2.25 * 1025. Figures below one are printed without a
// leading zero.
const char kBoatReport[] =
    "Mass = 4000.0000 kilograms\n"
    "\n"
    "Volume = 2.2500 cubic meters\n"
    "\n"
    "Displacement = 2306.2500 kilograms in Sea Water\n"
    "\n"
    "Center of mass: ( meters )\n"
    "\tX = 1.0000\n"
    "\tY = .0000\n"
    "\tZ = -.2500\n"
    "\n"
    "Center of volume: ( meters )\n"
    "\tX = 1.0000\n"
    "\tY = .0000\n"
    "\tZ = .3333\n";

// The built-in sample as `tarvenholm measure` prints it.
const char kSampleReport[] =
    "Mass = 2749.5880 kilograms\n"
    "\n"
    "Volume = 26.4794 cubic meters\n"
    "\n"
    "Displacement = 27141.3452 kilograms in Sea Water\n"
    "\n"
    "Center of mass: ( meters )\n"
    "\tX = 5.2529\n"
    "\tY = .0000\n"
    "\tZ = -1.1228\n"
    "\n"
    "Center of volume: ( meters )\n"
    "\tX = 5.4382\n"
    "\tY = .0000\n"
    "\tZ = -.6183\n";

// An ASCII STL of the tetrahedron (0,0,0), (s,0,0), (0,s,0), (0,0,s),
// wound outward, or inward when `inside_out`.
std::string Tetrahedron(double s, bool inside_out = false) {
  // The volume is s^3 / 6 and the centroid lies at s / 4 on each axis, which is where the expected
  // mesh figures come from.
  const double p[4][3] = {{0, 0, 0}, {s, 0, 0}, {0, s, 0}, {0, 0, s}};
  // Corner indices run counterclockwise seen from outside. Face 0, 2, 1 for example has its normal
  // along -z, away from the fourth corner.
  const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  std::ostringstream stl;
  stl << "solid tet\n";
  for (const auto& f : faces) {
    // The normals are written as zero, so the order of the vertices is what tells outside from
    // inside.
    stl << " facet normal 0 0 0\n  outer loop\n";
    // Swapping the last two corners reverses the winding of a face and leaves its points where
    // they were.
    const int order[3] = {f[0], inside_out ? f[2] : f[1],
                          inside_out ? f[1] : f[2]};
    for (int v : order) {
      stl << "   vertex " << p[v][0] << " " << p[v][1] << " " << p[v][2]
          << "\n";
    }
    stl << "  endloop\n endfacet\n";
  }
  stl << "endsolid tet\n";
  return stl.str();
}

// Adds to ProgramTest the two paths these tests keep needing: files a run leaves in the test
// folder, and the settings file. Both are built from folder_, so they point into the folder the
// test works in.
class ConsoleHostTest : public ProgramTest {
 protected:
  std::string Read(const std::string& name) { return Slurp(folder_ / name); }
  // The file need not exist. Several tests check that it is absent, or create it and its parent
  // folders themselves before a run.
  fs::path SettingsFile() const {
    return folder_ / "config" / "Quorvel" / "settings.ini";
  }
};

TEST_F(ConsoleHostTest, SampleReportEndsEveryLine) {
  // With no file argument, measure works on the built-in sample.
  const ProgramRun run = Run({"measure"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(kSampleReport, run.out);
  EXPECT_EQ("", run.err);
}

TEST_F(ConsoleHostTest, ListPrintsTheListLinesThenAnEmptyLine) {
  Write("boat.json", kBoat);
  struct Case {
    std::vector<std::string> args;
    std::string head;
  };
  // Without --select the list is the single line "Boat"; with it, the names come in the order
  // given on the command line, not in file order. Both cases cover the same two parts, so the same
  // report must follow the empty line.
  const Case kCases[] = {
      {{"measure", "boat.json", "--list"}, "Boat\n\n"},
      {{"measure", "boat.json", "--list", "--select", "Keel-1", "--select",
        "Hull-1"},
       "Keel-1\nHull-1\n\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.head);
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(c.head + kBoatReport, run.out);
  }
}

// Status 1 means the input could not be read or measured, status 2 that the command line itself
// was wrong. Only usage errors end with a pointer to the help.
TEST_F(ConsoleHostTest, ExitStatusesAndErrors) {
  Write("boat.json", kBoat);
  Write("tet.stl", Tetrahedron(1));
  // The only part is suppressed and --suppressed is not given, so nothing is left to measure.
  Write("hidden.json", R"({"root": {"name": "A", "components": [
    {"name": "P-1", "state": "suppressed",
     "body": {"centroid": [0, 0, 0], "volume": 1}}]}})");
  // P-2 could be measured, yet the run must fail: a malformed transform is reported even on a
  // suppressed part that would not be counted. The path in the message counts components from 0.
  Write("short.json", R"({"root": {"name": "A", "components": [
    {"name": "P-1", "state": "suppressed", "transform": [1, 0, 0],
     "body": {"centroid": [0, 0, 0], "volume": 1}},
    {"name": "P-2", "body": {"centroid": [0, 0, 0], "volume": 1}}]}})");
  // A usage error is one line too, with the help to read at its end: the
  // command's own when there is one.
  const std::string help = "; try 'tarvenholm --help'\n";
  const std::string measure_help = "; try 'tarvenholm measure --help'\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Messages are compared whole, so a change of wording, punctuation or the list of commands in
  // the program has to be repeated here.
  const Case kCases[] = {
      {{"measure", "boat.json"}, 0, ""},
      {{"measure", "missing.json"},
       1,
       "tarvenholm: missing.json: cannot open the assembly file: No such "
       "file or directory.\n"},
      {{"measure", "boat.json", "--select", "Mast-1"},
       1,
       "tarvenholm: boat.json: --select names the component \"Mast-1\", "
       "which the file does not have.\n"},
      {{"measure", "hidden.json"},
       1,
       "tarvenholm: hidden.json: Could not measure the selection: Nothing "
       "measurable was "
       "found: no component in the selection or the assembly has a body that "
       "the options let in.\n"},
      {{"measure", "short.json"},
       1,
       "tarvenholm: short.json: at /root/components/0/transform: a "
       "transform has 13 to 16 numbers, this one has 3.\n"},
      {{"measure", "--decimals", "7"},
       2,
       "tarvenholm: --decimals: Value 7 not in range 0 to 6" + measure_help},
      {{"measure", "--units", "ft"},
       2,
       "tarvenholm: --units: ft not in {in,mm,m}" + measure_help},
      {{"measure", "tet.stl", "--save", "out.json"},
       2,
       "tarvenholm: --save needs a JSON assembly file; tet.stl is an STL "
       "mesh" +
           measure_help},
      {{"measure", "--save", "out.json"},
       2,
       "tarvenholm: --save needs a JSON assembly file; the built-in sample "
       "cannot be saved" +
           measure_help},
      {{"options", "--coordsys", "yes"},
       2,
       "tarvenholm: --coordsys: yes not in {on,off}; try 'tarvenholm options "
       "--help'\n"},
      {{"frobnicate"},
       2,
       "tarvenholm: unknown command 'frobnicate' (the commands are measure, "
       "options, float, hydrostatics and stability)" +
           help},
      {{},
       2,
       "tarvenholm: a command is required: measure, options, float, "
       "hydrostatics or stability" +
           help},
      // An option before the command is named, not taken for a missing
      // command.
      {{"-V"},
       2,
       "tarvenholm: unknown option '-V' (before a command only --help and "
       "--version are taken)" +
           help},
      {{"--units", "mm", "measure"},
       2,
       "tarvenholm: unknown option '--units' (before a command only --help and "
       "--version are taken)" +
           help},
      {{"-"},
       2,
       "tarvenholm: unknown command '-' (the commands are measure, options, "
       "float, hydrostatics and stability)" +
           help},
      {{"--version"}, 0, ""},
  };
  for (const Case& c : kCases) {
    // The joined arguments name the failing case in the test output; for the case without
    // arguments the trace is empty.
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.err, run.err);
    // Successful cases such as --version do print something, so an empty output is demanded of the
    // failures alone.
    if (c.status != 0) {
      EXPECT_EQ("", run.out);
    }
  }
  // Checked after the loop because two cases pass --save out.json; a refused save must not leave a
  // file behind.
  EXPECT_FALSE(fs::exists(folder_ / "out.json"));
}

TEST_F(ConsoleHostTest, VersionAndHelp) {
  const ProgramRun version = Run({"--version"});
  EXPECT_EQ(0, version.status);
  // The version is spelled out, so this line has to change together with the program's version
  // number.
  EXPECT_EQ("tarvenholm 1.0.0\n", version.out);
  const ProgramRun help = Run({"measure", "--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_THAT(help.out, ::testing::HasSubstr("--mesh-units"));
}

// A small part in metres: every figure but X rounds to zero at four
// decimals; Z is rounding noise beside the part's millimetre size.
TEST_F(ConsoleHostTest, FiguresThatRoundToZeroGetANoteThatQuietDrops) {
  // The mass is 1e-9 m^3 * 1000 = 1e-6 kg and Y is 0.00002 m, both .0000 at four decimals, while X
  // = 0.001 m still shows as .0010. The Z of 1e-20 must stay out of the note.
  Write("tiny.json", R"({"title": "Tiny", "density": 1000,
    "root": {"name": "Tiny", "components": [{"name": "R1",
      "body": {"centroid": [0.001, 0.00002, 1e-20], "volume": 1e-9}}]}})");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // In millimetres the mass is 0.001 g: two decimals hide it, but the default four show it, so the
  // third case has no note. The volume of 1 mm^3 and Y of 0.02 mm are visible at two decimals
  // already, which leaves Mass and Displacement in the second note. The hint names a finer unit
  // first, and more decimals once the unit is mm.
  const Case kCases[] = {
      {{"measure", "tiny.json"},
       "tarvenholm: note: Mass, Volume, Displacement, the centre of mass's Y "
       "and the centre of volume's Y are not zero but round to zero at 4 "
       "decimals with --units m; --units mm shows them.\n"},
      {{"measure", "tiny.json", "--units", "mm", "--decimals", "2"},
       "tarvenholm: note: Mass and Displacement are not zero but round to "
       "zero at 2 decimals with --units mm; --decimals 6 shows them.\n"},
      {{"measure", "tiny.json", "--units", "mm"}, ""},
      {{"measure", "tiny.json", "--quiet"}, ""},
      // The other formats give every digit, and the inertia.
      {{"measure", "tiny.json", "--format", "json"},
       "tarvenholm: note: R1 is given by a centroid alone: for the inertia, "
       "its mass is taken at its centroid, with no inertia of its own.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(c.err, run.err);
  }
}

// Options given to measure hold for that run alone. Only the options command may store them, so
// the settings file must be neither created nor rewritten here.
TEST_F(ConsoleHostTest, MeasureNeverWritesTheSettings) {
  Write("boat.json", kBoat);
  // Without a file, no run creates one.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"measure", "boat.json"},
        {"measure", "boat.json", "--units", "mm", "--marker", "--lightweight"},
        {"options"}}) {
    EXPECT_EQ(0, Run(args).status);
    EXPECT_FALSE(fs::exists(SettingsFile()));
    // The folder is checked too, since creating it would already be a trace of writing.
    EXPECT_FALSE(fs::exists(folder_ / "config"));
  }

  // A stored file is used and left byte for byte as it was.
  const std::string stored =
      "; written by hand\n[Startup]\nUnits=1\nDecimals=2\n";
  // An ofstream does not create missing folders, so they have to exist before the file is opened.
  fs::create_directories(SettingsFile().parent_path());
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // next run reads it. Its comment line and missing keys would not survive a rewrite, which makes
  // the byte comparison below sensitive.
  std::ofstream(SettingsFile(), std::ios::binary) << stored;
  const ProgramRun run = Run({"measure", "boat.json"});
  EXPECT_EQ(0, run.status);
  // Units=1 is millimetres with grams, and Decimals=2 gives two places: 4000 kg becomes 4000000.00
  // g and 2.25 m^3 becomes 2250000000.00 mm^3.
  EXPECT_THAT(run.out,
              ::testing::StartsWith("Mass = 4000000.00 grams\n\nVolume = "
                                    "2250000000.00 cubic millimeters\n"));
  // These options differ from the stored values on purpose, so writing them back would show up in
  // the comparison that follows.
  EXPECT_EQ(0, Run({"measure", "boat.json", "--units", "in", "--decimals", "6",
                    "--suppressed", "--marker"})
                   .status);
  EXPECT_EQ(stored, Slurp(SettingsFile()));
}

TEST_F(ConsoleHostTest, OptionsShowsAndStoresTheFiveSettings) {
  // No settings file exists yet, so these are the defaults: metres (Units=2) and four decimals.
  const ProgramRun shown = Run({"options"});
  EXPECT_EQ(0, shown.status);
  EXPECT_EQ("Lightweight=0\nSuppressed=0\nCoordSys=0\nUnits=2\nDecimals=4\n",
            shown.out);

  // Suppressed is left out of the arguments and must keep its value. Inches are stored as Units=0.
  const ProgramRun changed = Run({"options", "--units", "in", "--decimals", "6",
                                  "--lightweight", "on", "--coordsys", "on"});
  EXPECT_EQ(0, changed.status);
  EXPECT_EQ("Lightweight=1\nSuppressed=0\nCoordSys=1\nUnits=0\nDecimals=6\n",
            changed.out);
  EXPECT_EQ(
      "[Startup]\nLightweight=1\nSuppressed=0\nCoordSys=1\nUnits=0\n"
      "Decimals=6\n",
      Slurp(SettingsFile()));
  // A second run has to read back what the first one stored.
  EXPECT_EQ(changed.out, Run({"options"}).out);

  // Values the dialog cannot show come back in range on OK.
  std::ofstream(SettingsFile(), std::ios::binary)
      << "[Startup]\nLightweight=5\nUnits=7\nDecimals=9\n";
  // Showing the settings does not correct them: out-of-range values are printed as stored, and
  // missing keys get their defaults.
  EXPECT_EQ("Lightweight=5\nSuppressed=0\nCoordSys=0\nUnits=7\nDecimals=9\n",
            Run({"options"}).out);
  // Changing one setting brings the others into range: Lightweight 5 becomes 1, Units 7 becomes 2
  // and Decimals 9 becomes 6.
  const ProgramRun fixed = Run({"options", "--suppressed", "on"});
  EXPECT_EQ("Lightweight=1\nSuppressed=1\nCoordSys=0\nUnits=2\nDecimals=6\n",
            fixed.out);
}

// A value that is not a number stops the run with status 1 rather than falling back to the
// default. Nothing is printed to standard output before that, whichever of the two commands reads
// the settings.
TEST_F(ConsoleHostTest, BadStoredSettingNamesTheFile) {
  fs::create_directories(SettingsFile().parent_path());
  std::ofstream(SettingsFile(), std::ios::binary)
      << "[Startup]\nUnits=metres\n";
  for (const char* command : {"measure", "options"}) {
    SCOPED_TRACE(command);
    const ProgramRun run = Run({command});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(
        "tarvenholm: " + SettingsFile().string() +
            ": Type mismatch loading the setting Quorvel\\Startup\\Units: "
            "\"metres\" is not a number.\n",
        run.err);
  }
}

TEST_F(ConsoleHostTest, OnlyTheLeafTransformPlacesABody) {
  // The first nine numbers are the rotation by rows and the next three the translation, applied to
  // a row vector. For Block-1, (1, 0, 0) picks the first row (0, 1, 0), and adding (2, 0, 0) gives
  // (2, 1, 0).
  Write("nested.json", R"({"title": "Nested", "root": {"name": "Top",
    "components": [{"name": "Sub-1",
      "transform": [1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0, 1],
      "components": [{"name": "Block-1",
        "transform": [0, 1, 0, -1, 0, 0, 0, 0, 1, 2, 0, 0, 1],
        "body": {"centroid": [1, 0, 0], "volume": 1}}]}]}})");
  const ProgramRun run = Run({"measure", "nested.json", "--decimals", "1"});
  EXPECT_EQ(0, run.status);
  // (1, 0, 0) turned a quarter about z and moved to x = 2; the parent's
  // x = 10 is not added.
  EXPECT_EQ(
      "Mass = 1000.0 kilograms\n\nVolume = 1.0 cubic meters\n\n"
      "Displacement = 1025.0 kilograms in Sea Water\n\n"
      "Center of mass: ( meters )\n\tX = 2.0\n\tY = 1.0\n\tZ = .0\n\n"
      "Center of volume: ( meters )\n\tX = 2.0\n\tY = 1.0\n\tZ = .0\n",
      run.out);
}

TEST_F(ConsoleHostTest, PartsInheritTheDocumentDensity) {
  Write("boat.json", kBoat);
  // Neither the document nor the part gives a density, so 1000 kg/m^3 applies and 2 m^3 weigh 2000
  // kg.
  Write("plain.json", R"({"root": {"name": "A", "components": [
    {"name": "P-1", "body": {"centroid": [0, 0, 0], "volume": 2}}]}})");
  struct Case {
    std::vector<std::string> args;
    const char* mass_line;
  };
  // --density replaces the document's density, here a default or the boat's own 1000, but not a
  // part's. For the boat at 500 that gives 2 * 500 + 0.25 * 8000 = 3000 kg.
  const Case kCases[] = {
      {{"measure", "plain.json"}, "Mass = 2000.0000 kilograms\n"},
      {{"measure", "plain.json", "--density", "1025"},
       "Mass = 2050.0000 kilograms\n"},
      // The keel keeps its own 8000 kg/m^3.
      {{"measure", "boat.json", "--density", "500"},
       "Mass = 3000.0000 kilograms\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mass_line);
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(0, run.status);
    EXPECT_THAT(run.out, ::testing::StartsWith(c.mass_line));
  }
}

TEST_F(ConsoleHostTest, MarkerBesideNearMissFeaturesIsSaved) {
  // The two existing sketches differ from COV_Helper by letter case and by one extra character.
  // Both must be kept as they are, so the marker is matched by its exact name.
  Write("marked.json", R"({"title": "Marked", "root": {"name": "A",
    "components": [
      {"name": "P-1", "body": {"centroid": [1, 2, 3], "volume": 1}},
      {"name": "Engine-1", "state": "lightweight",
       "body": {"centroid": [3, 2, 1], "volume": 1}}]},
    "features": [
      {"name": "cov_helper", "type": "3dsketch", "points": [[9, 9, 9]]},
      {"name": "COV_Helper2", "type": "3dsketch", "points": [[8, 8, 8]]}]})");
  // --lightweight lets Engine-1 in. Two bodies of equal volume at (1, 2, 3) and (3, 2, 1) put the
  // centre at (2, 2, 2), which is the point the marker gets.
  const ProgramRun first = Run({"measure", "marked.json", "--marker",
                                "--lightweight", "--save", "out.json"});
  EXPECT_EQ(0, first.status);
  EXPECT_EQ("", first.err);
  EXPECT_THAT(first.out, ::testing::StartsWith("Mass = 2000.0000 kilograms\n"));
  EXPECT_THAT(first.out, ::testing::EndsWith("\tZ = 2.0000\n"));

  const Json saved = Json::parse(Read("out.json"));
  // New features are appended after the existing ones: first the sketch holding the point, then
  // the coordinate system that refers to it by name.
  const Json expected_features = Json::parse(R"([
    {"name": "cov_helper", "type": "3dsketch", "points": [[9, 9, 9]]},
    {"name": "COV_Helper2", "type": "3dsketch", "points": [[8, 8, 8]]},
    {"name": "COV_Helper", "type": "3dsketch", "points": [[2, 2, 2]]},
    {"name": "Center of Volume", "type": "coordsys", "origin": "COV_Helper"}
  ])");
  EXPECT_EQ(expected_features, saved["features"]);
  // The lightweight engine was resolved for the measurement, and stays so.
  EXPECT_FALSE(saved["root"]["components"][1].contains("state"));
  // The input is untouched.
  EXPECT_EQ(std::string::npos, Read("marked.json").find("COV_Helper\""));

  // Measuring the saved file moves the marker instead of adding one.
  const ProgramRun second = Run({"measure", "out.json", "--marker", "--select",
                                 "P-1", "--save", "out.json"});
  EXPECT_EQ(0, second.status);
  const Json moved = Json::parse(Read("out.json"));
  // The size is asserted before indexing: four features mean that neither the sketch nor the
  // coordinate system was added again. The marker sketch keeps its place at index 2.
  ASSERT_EQ(4u, moved["features"].size());
  EXPECT_EQ(Json::parse("[[1, 2, 3]]"), moved["features"][2]["points"]);
}

TEST_F(ConsoleHostTest, MeshFilesAndTheirErrors) {
  // With --mesh-units mm an edge of 1000 is 1 m, so the volume is 1/6 m^3, the mass 166.667 kg,
  // the displacement 1025 / 6 = 170.833 kg and the centroid .250 on each axis.
  Write("parts/tet.stl", Tetrahedron(1000));
  Write("inverted.stl", Tetrahedron(1, /*inside_out=*/true));
  Write("bad.json", R"({"root": {"name": "A", "components": [
    {"name": "Bad-1", "body": {"mesh": "inverted.stl"}}]}})");

  // A bare mesh is a one-part assembly named after the file.
  const ProgramRun bare = Run({"measure", "parts/tet.stl", "--mesh-units", "mm",
                               "--list", "--decimals", "3"});
  EXPECT_EQ(0, bare.status);
  EXPECT_EQ(
      "tet\n\nMass = 166.667 kilograms\n\nVolume = .167 cubic meters\n\n"
      "Displacement = 170.833 kilograms in Sea Water\n\n"
      "Center of mass: ( meters )\n\tX = .250\n\tY = .250\n\tZ = .250\n\n"
      "Center of volume: ( meters )\n\tX = .250\n\tY = .250\n\tZ = .250\n",
      bare.out);
  // The single part is called "tet-1", the file's stem with an instance number, and can be
  // selected like a component of a JSON assembly.
  const ProgramRun part = Run({"measure", "parts/tet.stl", "--mesh-units", "mm",
                               "--select", "tet-1", "--list"});
  EXPECT_THAT(part.out, ::testing::StartsWith("tet-1\n\n"));

  const ProgramRun in_assembly = Run({"measure", "bad.json"});
  EXPECT_EQ(1, in_assembly.status);
  EXPECT_EQ("", in_assembly.out);
  // MatchesRegex has to match the whole message. In an assembly the error gives the JSON path and
  // the component as well as the mesh file; a mesh measured alone has only its file name to give.
  EXPECT_THAT(in_assembly.err,
              ::testing::MatchesRegex(
                  "tarvenholm: bad\\.json: at /root/components/0/body "
                  "\\(component \"Bad-1\"\\): .*inverted\\.stl.*inside "
                  "out.*\n"));
  const ProgramRun alone = Run({"measure", "inverted.stl"});
  EXPECT_EQ(1, alone.status);
  EXPECT_THAT(alone.err, ::testing::MatchesRegex(
                             "tarvenholm: inverted\\.stl.*inside out.*\n"));
}

// The figures of "Name = value" and "\tX = value" lines, in order.
std::vector<double> ReportFigures(const std::string& report,
                                  char decimal = '.') {
  std::vector<double> figures;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    // Headings and empty lines have no " = " and are skipped, so a full report yields nine
    // figures: mass, volume, displacement and two centres.
    const size_t at = line.find(" = ");
    if (at == std::string::npos) continue;
    std::string number = line.substr(at + 3);
    // Cuts off the unit. Coordinate lines have none; find then returns npos and substr keeps the
    // whole text.
    number = number.substr(0, number.find(' '));
    for (char& ch : number) {
      // The figure is rewritten with a point because std::stod follows the C locale of the test
      // process, not the locale of the program that printed the report.
      if (ch == decimal) ch = '.';
    }
    figures.push_back(std::stod(number));
  }
  return figures;
}

// The header measure's CSV writes, and the inertia cells of a point body
// at the centre of mass (it has no inertia of its own, nor about G).
constexpr char kCsvHeader[] =
    "component,x_m,y_m,z_m,volume_m3,mass_kg,ixx_kg_m2,iyy_kg_m2,izz_kg_m2,"
    "ixy_kg_m2,ixz_kg_m2,iyz_kg_m2,g_ixx_kg_m2,g_iyy_kg_m2,g_izz_kg_m2,"
    "g_ixy_kg_m2,g_ixz_kg_m2,g_iyz_kg_m2,kx_m,ky_m,kz_m\n";
// Fifteen cells, one for each column after mass_kg. The text starts with a comma and has no line
// end, so it can be appended straight to a row.
constexpr char kNoInertia[] = ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";

TEST_F(ConsoleHostTest, JsonAndCsvAgreeWithTheReport) {
  Write("boat.json", kBoat);
  const ProgramRun text = Run({"measure", "boat.json"});
  const ProgramRun json_run = Run({"measure", "boat.json", "--format", "json"});
  const ProgramRun csv_run = Run({"measure", "boat.json", "--format", "csv"});
  // Asserted rather than expected, because the output is parsed next and a failed run would give
  // nothing to parse.
  ASSERT_EQ(0, json_run.status);
  ASSERT_EQ(0, csv_run.status);

  // The output is parsed twice: ordered_json keeps the keys as written, so their order can be
  // checked, while plain Json sorts them and suits comparisons by value.
  const nlohmann::ordered_json ordered =
      nlohmann::ordered_json::parse(json_run.out);
  std::vector<std::string> keys;
  for (const auto& item : ordered.items()) keys.push_back(item.key());
  const Json j = Json::parse(json_run.out);
  EXPECT_EQ((std::vector<std::string>{
                "format_version", "document", "units", "decimals", "report",
                "mass_kg", "volume_m3", "displacement_kg", "center_of_mass_m",
                "center_of_volume_m", "net_buoyancy_kg", "com_to_cov_m",
                "inertia", "bodies"}),
            keys);
  EXPECT_EQ(1, j["format_version"]);
  EXPECT_EQ("Boat", j["document"]);
  EXPECT_EQ(Json::parse(R"({"length": "meters", "mass": "kilograms",
                            "volume": "cubic meters"})"),
            j["units"]);
  EXPECT_EQ(4, j["decimals"]);
  // The report inside the JSON is the text output without its final line end.
  EXPECT_EQ(text.out, j["report"].get<std::string>() + "\n");

  const std::vector<double> figures = ReportFigures(text.out);
  // The values must be collected in the order in which the report prints them, since they are
  // compared by position.
  std::vector<double> values = {j["mass_kg"].get<double>(),
                                j["volume_m3"].get<double>(),
                                j["displacement_kg"].get<double>()};
  for (const char* key : {"center_of_mass_m", "center_of_volume_m"}) {
    for (const Json& v : j[key]) values.push_back(v.get<double>());
  }
  ASSERT_EQ(values.size(), figures.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // Half a unit of the fourth decimal is the most that rounding can take away, for example .3333
    // for 0.33333.
    EXPECT_NEAR(figures[i], values[i], 0.5e-4) << i;
  }
  // Displacement minus mass, here -1693.75 kg: negative when the boat is heavier than the water it
  // displaces.
  EXPECT_DOUBLE_EQ(2306.25 - 4000, j["net_buoyancy_kg"].get<double>());
  // From the centre of mass up to the centre of volume: 0.3333 - (-0.25) = 0.5833 m. The JSON
  // value has full precision, so it is not compared with the rounded report.
  EXPECT_DOUBLE_EQ(0.75 / 2.25 + 0.25, j["com_to_cov_m"][2].get<double>());
  // Two point bodies 0.75 m above and below G: 2000 kg × 0.75² each
  // about G across the vertical.
  Json bodies = j["bodies"];
  for (Json& body : bodies) {
    EXPECT_EQ(Json::parse("[[1125, 0, 0], [0, 1125, 0], [0, 0, 0]]"),
              body["inertia_about_g_kg_m2"]);
    for (const char* key :
         {"inertia_kg_m2", "inertia_about_g_kg_m2", "principal_moments_kg_m2",
          "principal_axes", "radii_of_gyration_m"})
      body.erase(key);
  }
  EXPECT_EQ(Json::parse(R"([
    {"component": "Hull-1", "centroid_m": [1, 0, 0.5], "volume_m3": 2,
     "mass_kg": 2000, "shells": null},
    {"component": "Keel-1", "centroid_m": [1, 0, -1], "volume_m3": 0.25,
     "mass_kg": 2000, "shells": null}])"),
            bodies);
  // The sum of the two bodies' 1125 about x and y; both lie on the vertical through G, so z stays
  // zero.
  EXPECT_EQ(Json::parse("[[2250, 0, 0], [0, 2250, 0], [0, 0, 0]]"),
            j["inertia"]["about_center_of_mass_kg_m2"]);

  // Six zeros for the body's own inertia, six cells about G in the order xx, yy, zz, xy, xz, yz,
  // then three zero radii of gyration.
  const std::string about_g = ",0,0,0,0,0,0,1125,1125,0,0,0,0,0,0,0\n";
  EXPECT_EQ(std::string(kCsvHeader) + "Hull-1,1,0,0.5,2,2000" + about_g +
                "Keel-1,1,0,-1,0.25,2000" + about_g,
            csv_run.out);
}

TEST_F(ConsoleHostTest, CsvQuotesAndRepeatsBodies) {
  // A part measured twice, through its selection and its parent's, appears
  // twice, in measuring order; names are quoted where RFC 4180 needs it.
  Write("odd.json", R"({"root": {"name": "A", "components": [
    {"name": "Rig, \"main\"", "components": [
      {"name": "Mast-1", "body": {"centroid": [0.1, 0, 7], "volume": 0.02,
                                  "mass": 54}}]}]},
    "selection": ["Mast-1", "Rig, \"main\""]})");
  const ProgramRun csv = Run({"measure", "odd.json", "--format", "csv"});
  EXPECT_EQ(0, csv.status);
  EXPECT_EQ(std::string(kCsvHeader) + "Mast-1,0.1,0,7,0.02,54" + kNoInertia +
                "\nMast-1,0.1,0,7,0.02,54" + kNoInertia + "\n",
            csv.out);
  Write("named.json", R"({"root": {"name": "A", "components": [
    {"name": "Keel, \"lead\"", "body": {"centroid": [0, 0, -1],
                                        "volume": 0.1}}]}})");
  // A name with a comma or a quote is wrapped in quotes and its inner quotes are doubled. The mass
  // is 0.1 m^3 * 1000 = 100 kg.
  EXPECT_EQ(std::string(kCsvHeader) + "\"Keel, \"\"lead\"\"\",0,0,-1,0.1,100" +
                kNoInertia + "\n",
            Run({"measure", "named.json", "--format", "csv"}).out);
}

TEST_F(ConsoleHostTest, CsvNamesThatStartLikeFormulasStayText) {
  // A spreadsheet runs a cell that starts with =, +, - or @; a single quote
  // before it makes it text. Negative numbers are numbers and stay bare.
  struct Case {
    const char* json_name;  // as the JSON file spells it
    // The whole cell as it stands in the CSV, including the added single quote and the CSV
    // quoting.
    const char* cell;
  };
  // The first expected cell contains a parenthesis followed by a quote, which would end a plain
  // raw string, hence the x delimiters. It shows both rules at once: the single quote goes inside
  // the double quotes. Only the first character of a name counts, and a name that already starts
  // with a single quote gets no second one.
  const Case kCases[] = {
      {R"x(=HYPERLINK(\"http://x\",\"y\"))x",
       R"x("'=HYPERLINK(""http://x"",""y"")")x"},
      {"+1", "'+1"},
      {"-Keel", "'-Keel"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"Keel-=1", "Keel-=1"},
      {"'quoted", "'quoted"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cell);
    // The name is pasted into the JSON text unescaped, so json_name must carry its own
    // backslashes.
    Write("named.json",
          std::string(R"({"root": {"name": "A", "components": [{"name": ")") +
              c.json_name +
              R"(", "body": {"centroid": [-1, 0, -0.5], "volume": 0.1}}]}})");
    const ProgramRun run = Run({"measure", "named.json", "--format", "csv"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(std::string(kCsvHeader) + c.cell + ",-1,0,-0.5,0.1,100" +
                  kNoInertia + "\n",
              run.out);
  }
}

TEST_F(ConsoleHostTest, CommaLocaleReachesTheTextOnly) {
  Write("boat.json", kBoat);
  // Set before the first run, so the three runs below share this locale.
  env_["LC_ALL"] = "de_DE.UTF-8";
  const ProgramRun text = Run({"measure", "boat.json"});
  EXPECT_EQ(0, text.status);
  std::string comma_report = kBoatReport;
  // Turns the point of each figure into a comma: from every " = " the next point belongs to that
  // figure, even where it comes first, as in ".0000". Searching again from at + 1 moves on to the
  // next line with a figure.
  for (size_t at = comma_report.find(" = "); at != std::string::npos;
       at = comma_report.find(" = ", at + 1)) {
    comma_report[comma_report.find('.', at)] = ',';
  }
  EXPECT_EQ(comma_report, text.out);

  const ProgramRun json = Run({"measure", "boat.json", "--format", "json"});
  EXPECT_THAT(json.out, ::testing::HasSubstr("\"volume_m3\": 2.25,"));
  // Within one JSON document the numbers keep the point while the embedded report follows the
  // locale.
  EXPECT_EQ(comma_report,
            Json::parse(json.out)["report"].get<std::string>() + "\n");
  EXPECT_THAT(Run({"measure", "boat.json", "--format", "csv"}).out,
              ::testing::HasSubstr("\nKeel-1,1,0,-1,0.25,2000,"));
}

// An XDE document written as STEP: one 1 x 2 x 3 m box part placed twice.
void WriteBoxAssembly(const std::string& path) {
  // Sets up the STEP translator for XDE documents, and must come before the writer is used.
  STEPCAFControl_Controller::Init();
  // Keeps the shape tool from inventing names, so the ones set below are the names that reach the
  // file.
  XCAFDoc_ShapeTool::SetAutoNaming(false);
  Handle(XCAFApp_Application) application =
      XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) document;
  application->NewDocument("MDTV-XCAF", document);
  // One model unit is 1 m, so the box measures 1 x 2 x 3 m. The file is written in millimetres
  // further down, which makes the reader convert lengths to get the same figures.
  XCAFDoc_DocumentTool::SetLengthUnit(document, 1.0);
  Handle(XCAFDoc_ShapeTool) shapes =
      XCAFDoc_DocumentTool::ShapeTool(document->Main());
  // The false argument adds the box as a plain shape, not to be split up as an assembly.
  TDF_Label box = shapes->AddShape(BRepPrimAPI_MakeBox(1, 2, 3).Shape(), false);
  TDataStd_Name::Set(box, "Box");
  TDF_Label top = shapes->NewShape();
  TDataStd_Name::Set(top, "Pair");
  gp_Trsf first;
  first.SetTranslation(gp_Vec(1, 0, 0));
  gp_Trsf second;
  second.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), kPi / 2);
  // SetTranslationPart keeps the rotation set on the line before; SetTranslation would replace the
  // whole transform with a pure shift.
  second.SetTranslationPart(gp_Vec(5, 0, 0));
  // Both components refer to the one box shape. The name goes on the label AddComponent returns,
  // the placement, so the two instances can be told apart.
  TDataStd_Name::Set(shapes->AddComponent(top, box, TopLoc_Location(first)),
                     "Box-1");
  TDataStd_Name::Set(shapes->AddComponent(top, box, TopLoc_Location(second)),
                     "Box-2");
  // Rebuilds the assembly's compound shape from its components, needed after adding them and
  // before the transfer.
  shapes->UpdateAssemblies();
  // Has to be set before the transfer, when the model's lengths are converted for the file.
  Interface_Static::SetCVal("write.step.unit", "MM");
  STEPCAFControl_Writer writer;
  // Carries the label names into the STEP file; the test below selects "Box-2" by name.
  writer.SetNameMode(true);
  ASSERT_TRUE(writer.Transfer(document, STEPControl_AsIs));
  ASSERT_EQ(IFSelect_RetDone, writer.Write(path.c_str()));
  application->Close(document);
}

TEST_F(ConsoleHostTest, StepAssemblyMeasuresAsItsJsonTwin) {
  // Both files have the stem "pair", and the upper-case extension must be recognised as STEP too.
  WriteBoxAssembly((folder_ / "pair.STEP").string());
  // The same placements as the host's transforms: p' = p . R + t.
  Write("pair.json", R"({"root": {"name": "Pair", "components": [
    {"name": "Box-1", "transform": [1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1],
     "body": {"centroid": [0.5, 1, 1.5], "volume": 6}},
    {"name": "Box-2", "transform": [0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 0, 0, 1],
     "body": {"centroid": [0.5, 1, 1.5], "volume": 6}}]}})");
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--list"},
        {"--list", "--select", "Box-2", "--units", "mm", "--decimals", "3"}}) {
    std::vector<std::string> step_args = {"measure", "pair.STEP"};
    std::vector<std::string> json_args = {"measure", "pair.json"};
    step_args.insert(step_args.end(), extra.begin(), extra.end());
    json_args.insert(json_args.end(), extra.begin(), extra.end());
    const ProgramRun step = Run(step_args);
    const ProgramRun json = Run(json_args);
    EXPECT_EQ(0, step.status);
    EXPECT_EQ("", step.err);
    EXPECT_EQ(json.out, step.out);
  }
  // Equal outputs could be equally wrong, so the figures are pinned once: X = (1.5 + 4) / 2 = 2.75
  // and Y = (1 + 0.5) / 2 = 0.75.
  EXPECT_THAT(Run({"measure", "pair.json", "--list"}).out,
              ::testing::HasSubstr("\tX = 2.7500\n\tY = .7500\n"));

  Write("broken.stp", "ISO-10303-21;\nthis is not STEP\n");
  const ProgramRun broken = Run({"measure", "broken.stp"});
  EXPECT_EQ(1, broken.status);
  EXPECT_EQ("", broken.out);
  EXPECT_EQ(
      "tarvenholm: broken.stp: its STEP data ends early, at line 2: the file "
      "looks cut short.\n",
      broken.err);
}

TEST_F(ConsoleHostTest, DrawingRendersAndLeavesTheReportAlone) {
  Write("tet.stl", Tetrahedron(1));
  // A mesh body and a point body together, so the drawing has to cope with a part that has no
  // surface.
  Write("boat.json", R"({"title": "Boat", "root": {"name": "Boat",
    "components": [
      {"name": "Hull-1", "body": {"mesh": "tet.stl"}},
      {"name": "Mast-1", "body": {"centroid": [0.2, 0.2, 2], "volume": 0.01}}
    ]}})");
  struct Case {
    std::vector<std::string> args;
    const char* svg;
  };
  const Case kCases[] = {
      {{"measure", "--svg", "sample.svg"}, "sample.svg"},
      {{"measure", "boat.json", "--units", "mm", "--svg", "boat.svg"},
       "boat.svg"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.svg);
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    // The same command without its last two arguments, --svg and the file name; a new case must
    // keep them at the end for this to hold.
    std::vector<std::string> plain = c.args;
    plain.resize(plain.size() - 2);
    EXPECT_EQ(Run(plain).out, run.out);
    const std::string svg = Read(c.svg);
    EXPECT_THAT(svg, ::testing::HasSubstr("<svg"));
    EXPECT_THAT(svg, ::testing::HasSubstr("Hull-1"));
    // A real SVG renderer checks that the drawing is well formed. It needs rsvg-convert installed
    // at this path, and runs in the test folder so that the bare file names resolve there.
    const ProgramRun render = RunProgram(
        "/usr/bin/rsvg-convert", {"-o", std::string(c.svg) + ".png", c.svg},
        folder_.string(), env_);
    EXPECT_EQ(0, render.status) << render.err;
    EXPECT_EQ("", render.err);
    EXPECT_TRUE(fs::file_size(folder_ / (std::string(c.svg) + ".png")) > 0);
  }
}

}  // namespace
}  // namespace tarvenholm
