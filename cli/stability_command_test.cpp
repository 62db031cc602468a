// Runs `tarvenholm stability` on small files written by the tests: a box
// barge whose curve has closed forms, a barge loaded off its centre plane,
// a tender one that fails the criteria, bad arguments, outputs that cannot
// be written, and the built-in sample yacht.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <Interface_Static.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
using ::testing::HasSubstr;
using ::testing::Not;

constexpr double kPi = 3.14159265358979323846;

// The barge as an assembly: the box (10 × 4 × 2, density 200) and a
// ballast point of `ballast` kg at (5, y, z), of no volume.
std::string BargeAssembly(double ballast, double y, double z) {
  std::ostringstream json;
  json << R"({"title": "Barge", "density": 200, "root": {"name": "Barge",
    "components": [
      {"name": "Hull-1", "body": {"mesh": "box.stl", "units": "m"}},
      {"name": "Ballast-1", "body": {"centroid": [5, )"
       << y << ", " << z << R"(], "volume": 0, "mass": )" << ballast
       << R"(}}]}})";
  return json.str();
}

// `shape` as a one-part STEP file written in millimetres.
void WriteStep(const std::string& path, const TopoDS_Shape& shape) {
  // Init must come before Interface_Static::SetCVal below: it registers the STEP parameters, and a
  // parameter not yet registered can't be set.
  STEPCAFControl_Controller::Init();
  Handle(XCAFApp_Application) application =
      XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) document;
  application->NewDocument("MDTV-XCAF", document);
  // The unit is given in metres, so 1.0 makes a length of 10 in the shape mean 10 m. With the
  // millimetre setting below, the writer stores it as 10000 mm.
  XCAFDoc_DocumentTool::SetLengthUnit(document, 1.0);
  Handle(XCAFDoc_ShapeTool) shapes =
      XCAFDoc_DocumentTool::ShapeTool(document->Main());
  TDF_Label part = shapes->AddShape(shape, false);
  TDataStd_Name::Set(part, "Pontoon");
  Interface_Static::SetCVal("write.step.unit", "MM");
  STEPCAFControl_Writer writer;
  writer.SetNameMode(true);
  ASSERT_TRUE(writer.Transfer(document, STEPControl_AsIs));
  ASSERT_EQ(IFSelect_RetDone, writer.Write(path.c_str()));
  // The application is one object shared by the whole process, so the document is closed here
  // rather than left open in it for later tests.
  application->Close(document);
}

// Puts box.stl in the test's folder before each test, as the assemblies written here refer to it
// by that name. A test then writes its JSON, starts the built program through Run and checks exit
// status, standard output and standard error separately.
class StabilityCommandTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Write("box.stl", BoxStl(10, 4, 2));
  }
};

TEST_F(StabilityCommandTest, BoxBargeFollowsTheWallSidedFormula) {
  // Mass 16000 + 25000 kg: draft T = 41000 / (1025 · 40) = 1; G at
  // (16000 · 1 + 25000 · 0.8) / 41000 above the bottom.
  Write("barge.json", BargeAssembly(25000, 0, 0.8));
  const ProgramRun run =
      Run({"stability", "barge.json", "--heel", "0:25:5", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  const Json doc = Json::parse(run.out);
  const double zg = (16000 * 1.0 + 25000 * 0.8) / 41000;
  const double bm = 16.0 / 12;
  const double gm = 0.5 + bm - zg;
  EXPECT_TRUE(doc["symmetric"].get<bool>());
  EXPECT_NEAR(zg, doc["kg_m"].get<double>(), 1e-9);
  // The asked rows, all wall-sided; the figures' rows (30°, 40°, the
  // maximum, ...) lie past the deck edge.
  int asked = 0;
  for (const Json& p : doc["points"]) {
    if (p["kind"] != "asked") continue;
    ++asked;
    const double phi = p["heel_deg"].get<double>() * kPi / 180;
    const double t = std::tan(phi);
    EXPECT_NEAR(std::sin(phi) * (gm + bm * t * t / 2), p["gz_m"].get<double>(),
                1e-8);
    EXPECT_NEAR(p["gz_m"].get<double>() + zg * std::sin(phi),
                p["kn_m"].get<double>(), 1e-8);
  }
  EXPECT_EQ(6, asked);
  EXPECT_NEAR(gm, doc["starboard"]["initial_gm_m"].get<double>(), 1e-6);
  EXPECT_FALSE(doc.contains("port"));
  EXPECT_EQ(6u, doc["starboard"]["criteria"].size());
}

TEST_F(StabilityCommandTest, StepAndMirroredBodiesHeelAsFloatFloatsThem) {
  // The same 10 × 4 × 2 pontoon of density 200 three ways: a STEP solid
  // (floated as its triangulation), an STL, and the STL placed mirrored
  // across the centre plane (its winding turned back). Draft T = 0.39,
  // G at half depth.
  WriteStep((folder_ / "pontoon.step").string(),
            BRepPrimAPI_MakeBox(gp_Pnt(0, -2, 0), 10, 4, 2).Shape());
  Write("pontoon.json", R"({"density": 200, "root": {"name": "Pontoon",
    "components": [{"name": "Pontoon-1", "body": {"step": "pontoon.step"}}]}})");
  // The −1 among the first nine entries flips y and gives the matrix a determinant of −1. That
  // reverses the triangles' orientation, and unless it is turned back the mesh's signed volume
  // comes out negative.
  Write("mirrored.json", R"({"density": 200, "root": {"name": "Pontoon",
    "components": [{"name": "Pontoon-1",
      "transform": [1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 1],
      "body": {"mesh": "box.stl", "units": "m"}}]}})");
  Write("plain.json", R"({"density": 200, "root": {"name": "Pontoon",
    "components": [{"name": "Pontoon-1",
      "body": {"mesh": "box.stl", "units": "m"}}]}})");
  // Draft follows from the density ratio times the depth: 200 · 2 / 1025 = 0.390 m. Then BM = 16 /
  // (12 · 0.390) = 3.417 and GM = 0.195 + 3.417 − 1 = 2.612 m.
  const double t = 200.0 * 2 / 1025;
  const double bm = 16 / (12 * t);
  const double gm = t / 2 + bm - 1;
  for (const char* file : {"pontoon.json", "mirrored.json", "plain.json"}) {
    SCOPED_TRACE(file);
    const ProgramRun run =
        Run({"stability", file, "--heel", "0:10:5", "--format", "json"});
    ASSERT_EQ(0, run.status) << run.err;
    // Compares two booleans, so the triangulation note must appear for the STEP file and must be
    // absent for both STL assemblies.
    EXPECT_EQ(std::string(file) == "pontoon.json",
              run.err.find("tarvenholm: note: STEP solids heel as their "
                           "triangulation") != std::string::npos)
        << run.err;
    const Json doc = Json::parse(run.out);
    for (const Json& p : doc["points"]) {
      // Inside the wall-sided range (the criteria's angles lie past it).
      if (std::fabs(p["heel_deg"].get<double>()) > 10) continue;
      const double phi = p["heel_deg"].get<double>() * kPi / 180;
      const double tn = std::tan(phi);
      EXPECT_NEAR(std::sin(phi) * (gm + bm * tn * tn / 2),
                  p["gz_m"].get<double>(), 1e-6)
          << p["heel_deg"];
    }
  }
}

// Ballast at y = 0.5 moves G sideways by 25000 · 0.5 / 41000 = 0.305 m, and the barge comes to
// rest where the wall-sided lever cancels this, at about 16.7°. Which side that is depends on the
// bow: starboard is forward × up, so with up +z it is +y for a bow to −x and −y for a bow to +x.
// That is why the third case changes side with the same ballast.
TEST_F(StabilityCommandTest, OffCentreBallastHeelsToItsSide) {
  struct Case {
    const char* name;
    double y;
    std::vector<std::string> extra;
    const char* side;  // where the barge rests
  };
  const Case kCases[] = {
      {"ballast to +y, bow to -x", 0.5, {}, "starboard"},
      {"ballast to -y, bow to -x", -0.5, {}, "port"},
      {"ballast to +y, bow to +x", 0.5, {"--forward", "+x"}, "port"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Write("barge.json", BargeAssembly(25000, c.y, 0.8));
    // No --heel is given, so the program chooses the range itself. The note and the end points
    // checked below depend on that.
    std::vector<std::string> args = {"stability", "barge.json", "--format",
                                     "json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramRun run = Run(args);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_THAT(run.err,
                HasSubstr("tarvenholm: note: the assembly is not symmetric "
                          "about its centre plane, so the curve runs from "
                          "-180 to 180 degrees.\n"));
    const Json doc = Json::parse(run.out);
    EXPECT_FALSE(doc["symmetric"].get<bool>());
    EXPECT_EQ(-180, doc["points"].front()["heel_deg"].get<double>());
    EXPECT_EQ(180, doc["points"].back()["heel_deg"].get<double>());
    const std::string other =
        std::string(c.side) == "port" ? "starboard" : "port";
    // A side's equilibrium heel is reported as a positive angle towards that side, even for port,
    // and the side the barge doesn't rest on holds null rather than 0.
    EXPECT_TRUE(doc[c.side]["equilibrium_heel_deg"].is_number());
    EXPECT_GT(doc[c.side]["equilibrium_heel_deg"].get<double>(), 0);
    EXPECT_TRUE(doc[other]["equilibrium_heel_deg"].is_null());
  }
}

// Ballast above the deck on the centre plane: GM negative, the lever 0
// upright and below it at once. The angle of loll is the equilibrium heel,
// with a note; the areas are from upright and the GM criterion fails.
TEST_F(StabilityCommandTest, LollIsTheEquilibriumHeel) {
  Write("barge.json", BargeAssembly(25000, 0, 2.53));
  const ProgramRun run = Run({"stability", "barge.json", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  const Json doc = Json::parse(run.out);
  const double bm = 16.0 / 12;
  const double gm = 0.5 + bm - doc["kg_m"].get<double>();
  ASSERT_LT(gm, -0.05);
  const double loll = std::atan(std::sqrt(-2 * gm / bm)) * 180 / kPi;
  const Json& starboard = doc["starboard"];
  EXPECT_NEAR(loll, starboard["equilibrium_heel_deg"].get<double>(), 1e-6);
  EXPECT_NEAR(gm, starboard["initial_gm_m"].get<double>(), 1e-6);
  EXPECT_THAT(run.err, HasSubstr("tarvenholm: note: the assembly lolls: its "
                                 "initial GM is -"));
  EXPECT_THAT(run.err, HasSubstr(" meters, so it is unstable upright and "
                                 "settles at an angle of loll of "));
  EXPECT_THAT(run.err, HasSubstr(" degrees to starboard, the equilibrium "
                                 "heel; the areas are taken from upright.\n"));
  const Json both = Json::parse(Run({"stability", "barge.json", "--heel",
                                     "-180:180:5", "--format", "json"})
                                    .out);
  EXPECT_NEAR(loll, both["port"]["equilibrium_heel_deg"].get<double>(), 1e-6);
}

TEST_F(StabilityCommandTest, FailedCriteriaAreAResult) {
  // Ballast high above the deck: GM is small and the criteria fail, but
  // the run succeeds.
  Write("barge.json", BargeAssembly(25000, 0, 2.6));
  const ProgramRun run = Run({"stability", "barge.json"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_THAT(run.out,
              HasSubstr("Criteria, starboard side (IMO Intact Stability Code "
                        "2008, part A, 2.2; SI):\n"));
  // The match stops before the attained value, so it fixes the required figure and its format of
  // four decimals without a leading zero.
  EXPECT_THAT(run.out, HasSubstr("Initial GM: required .1500 m, attained "));
  EXPECT_THAT(run.out, HasSubstr(": fail\n"));
  EXPECT_THAT(run.out, HasSubstr("Heel (degrees)  Trim (degrees)  Draft "
                                 "(meters)  GZ (meters)  KN (meters)  "
                                 "Volume (cubic meters)\n"));
}

TEST_F(StabilityCommandTest, CsvRowsInSIWhateverTheUnits) {
  Write("barge.json", BargeAssembly(25000, 0, 0.8));
  const ProgramRun csv = Run({"stability", "barge.json", "--heel", "0:90:30",
                              "--units", "in", "--format", "csv"});
  ASSERT_EQ(0, csv.status) << csv.err;
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ("heel_deg,trim_deg,draft_m,gz_m,kn_m,volume_m3,kind", line);
  std::getline(lines, line);
  EXPECT_THAT(line, ::testing::StartsWith("0,"));
  // Upright, the barge displaces 41000 / 1025 = 40 m³. The bare 40 shows that neither --units in
  // nor the table's decimals touch the CSV.
  EXPECT_THAT(line, ::testing::EndsWith(",40,asked"));
  const ProgramRun text =
      Run({"stability", "barge.json", "--heel", "0:90:30", "--units", "in"});
  ASSERT_EQ(0, text.status) << text.err;
  EXPECT_THAT(text.out, HasSubstr("GZ (inches)"));
  // The area under the curve is a lever times an angle, so in the text it takes the chosen length
  // unit, as the GZ column does.
  EXPECT_THAT(text.out, HasSubstr(" radian-inches\n"));
  // The criteria stay in SI.
  EXPECT_THAT(text.out, HasSubstr("Initial GM: required .1500 m, attained"));
}

TEST_F(StabilityCommandTest, TextTakesTheLocalesDecimalSymbol) {
  Write("barge.json", BargeAssembly(25000, 0, 0.8));
  const std::vector<std::string> args = {"stability", "barge.json", "--heel",
                                         "0:30:15",   "--svg",      "gz.svg"};
  const ProgramRun point = Run(args);
  ASSERT_EQ(0, point.status) << point.err;
  const std::string drawn = Slurp(folder_ / "gz.svg");
  // The whole curve is solved, so its maximum is found past the asked
  // range and no note says the lever may grow beyond its end.
  EXPECT_THAT(point.err, Not(HasSubstr("the largest GZ")));
  env_["LC_ALL"] = "de_DE.UTF-8";
  const ProgramRun comma = Run(args);
  ASSERT_EQ(0, comma.status) << comma.err;
  // Every number of the text changes its point for a comma; the drawing
  // keeps its points.
  std::string expected = point.out;
  for (size_t at = expected.find('.'); at != std::string::npos;
       at = expected.find('.', at + 1)) {
    const bool digit_after =
        at + 1 < expected.size() &&
        std::isdigit(static_cast<unsigned char>(expected[at + 1]));
    if (digit_after) expected[at] = ',';
  }
  // The Code's paragraph number is no decimal number.
  const size_t paragraph = expected.find("part A, 2,2;");
  ASSERT_NE(std::string::npos, paragraph);
  expected[paragraph + 9] = '.';
  EXPECT_EQ(expected, comma.out);
  EXPECT_EQ(drawn, Slurp(folder_ / "gz.svg"));
  const ProgramRun csv =
      Run({"stability", "barge.json", "--heel", "0:30:15", "--format", "csv"});
  EXPECT_THAT(csv.out, HasSubstr("\n15,"));
}

TEST_F(StabilityCommandTest, DownfloodingLimitsTheAreas) {
  Write("barge.json", BargeAssembly(25000, 0, 0.8));
  const ProgramRun run = Run(
      {"stability", "barge.json", "--downflooding", "35", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  const Json doc = Json::parse(run.out);
  // The areas normally run to 40°; an earlier downflooding angle takes its place, so 35 becomes
  // the limit and the second criterion is named after it.
  EXPECT_EQ(35, doc["starboard"]["area_limit_deg"].get<double>());
  EXPECT_EQ("Area 0 to the downflooding angle",
            doc["starboard"]["criteria"][1]["name"]);
  // The integration ends at the downflooding angle, so the curve needs a point exactly there. The
  // comparison with 35.0 allows no tolerance.
  bool at_35 = false;
  for (const Json& p : doc["points"]) at_35 = at_35 || p["heel_deg"] == 35.0;
  EXPECT_TRUE(at_35);
}

TEST_F(StabilityCommandTest, UsageAndOutputErrors) {
  Write("barge.json", BargeAssembly(25000, 0, 0.8));
  fs::create_directories(folder_ / "drawing.svg");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Case kCases[] = {
      {{"stability", "barge.json", "--heel", "0:10"},
       2,
       "tarvenholm: --heel: needs FROM:TO:STEP in degrees, -180 <= FROM <= "
       "TO <= 180, STEP > 0, at most 3601 angles, not '0:10'; try "
       "'tarvenholm stability --help'\n"},
      {{"stability", "barge.json", "--heel", "10:0:5"},
       2,
       "tarvenholm: --heel: needs FROM:TO:STEP in degrees, -180 <= FROM <= "
       "TO <= 180, STEP > 0, at most 3601 angles, not '10:0:5'; try "
       "'tarvenholm stability --help'\n"},
      {{"stability", "barge.json", "--downflooding", "0"},
       2,
       "tarvenholm: --downflooding: needs an angle above 0 and at most 180 "
       "degrees, not '0'; try 'tarvenholm stability --help'\n"},
      {{"stability", "barge.json", "--svg", "drawing.svg"},
       1,
       "tarvenholm: drawing.svg: cannot write the drawing: "},
      {{"stability", "barge.json", "--svg", "missing/drawing.svg"},
       1,
       "tarvenholm: missing/drawing.svg: cannot write the drawing: cannot "
       "create a file in missing: No such file or directory.\n"},
  };
  for (const Case& c : kCases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(c.status, run.status);
    EXPECT_THAT(run.err, ::testing::StartsWith(c.err));
    EXPECT_EQ("", run.out);
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "drawing.svg"));
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

// Writes to /dev/full fail with "no space left". Buffered output may meet that error as late as
// the final flush, so the program has to check the stream after flushing to return 1. The shell is
// there to make the redirection, and standard error stays captured.
TEST_F(StabilityCommandTest, FullDiskIsAnError) {
  Write("barge.json", BargeAssembly(25000, 0, 0.8));
  const ProgramRun run =
      RunProgram("/bin/sh",
                 {"-c", std::string("'") + TARVENHOLM_PROGRAM +
                            "' stability barge.json --heel 0:10:5 >/dev/full"},
                 folder_.string(), env_);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("tarvenholm: cannot write the output: No space left on device.\n",
            run.err);
}

TEST_F(StabilityCommandTest, SampleYachtIsStableAndDrawn) {
  const ProgramRun run =
      Run({"stability", "--format", "json", "--svg", "yacht.svg"});
  ASSERT_EQ(0, run.status) << run.err;
  const Json doc = Json::parse(run.out);
  EXPECT_TRUE(doc["symmetric"].get<bool>());
  std::vector<double> shown;
  for (const Json& p : doc["points"])
    if (p["kind"] != "auxiliary") shown.push_back(p["heel_deg"]);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(0, shown.front());
  EXPECT_EQ(180, shown.back());
  EXPECT_FALSE(doc.contains("port"));
  for (const Json& c : doc["starboard"]["criteria"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    EXPECT_TRUE(c["passed"].get<bool>());
  }
  const double vanishing = doc["starboard"]["vanishing_heel_deg"].get<double>();
  EXPECT_GT(vanishing, 90);
  EXPECT_LT(vanishing, 180);
  // Every body of the sample has geometry: degree by degree, all the way
  // over, the volume displaced carries the mass and no row is at a jump.
  const ProgramRun fine =
      Run({"stability", "--heel", "0:180:1", "--format", "json"});
  ASSERT_EQ(0, fine.status) << fine.err;
  EXPECT_EQ("", fine.err);
  const Json fine_doc = Json::parse(fine.out);
  const double volume = fine_doc["mass_kg"].get<double>() / 1025;
  ASSERT_GE(fine_doc["points"].size(), 181u);
  for (const Json& p : fine_doc["points"]) {
    SCOPED_TRACE(p["heel_deg"].get<double>());
    EXPECT_FALSE(p["at_point_body_jump"].get<bool>());
    EXPECT_NEAR(volume, p["volume_m3"].get<double>(), 1e-9 * volume);
  }
  ASSERT_TRUE(fs::exists(folder_ / "yacht.svg"));
  EXPECT_EQ(
      0, std::system(("rsvg-convert -o '" + (folder_ / "yacht.png").string() +
                      "' '" + (folder_ / "yacht.svg").string() + "'")
                         .c_str()));
  EXPECT_EQ("", run.err);
}

// The figures come from the whole curve, 0 to 180 degrees, whatever range
// is asked: each area within 1e-4 m·rad of a curve solved every quarter
// degree, and every figure's angle a row of the table, its largest lever
// that row's. A downflooding angle among the slope's angles leaves the GM
// as it is and says so.
TEST_F(StabilityCommandTest, FiguresFromTheWholeCurveWhateverTheRange) {
  auto figures = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "stability");
    for (const char* a : {"--format", "json", "--quiet"}) args.push_back(a);
    const ProgramRun run = Run(args);
    EXPECT_EQ(0, run.status) << run.err;
    return run.status == 0 ? Json::parse(run.out) : Json::object();
  };
  const Json fine = figures({"--heel", "0:180:0.25"})["starboard"];
  const char* const kAreas[] = {"area_0_30_m_rad", "area_0_limit_m_rad",
                                "area_30_limit_m_rad"};
  for (const char* range : {"0:10:5", "0:1:1", "0:0:1", "0:180:5", "-5:5:5"}) {
    SCOPED_TRACE(range);
    const Json doc = figures({"--heel", range});
    ASSERT_TRUE(doc.contains("starboard"));
    const Json& side = doc["starboard"];
    for (const char* area : kAreas) {
      SCOPED_TRACE(area);
      EXPECT_NEAR(fine[area].get<double>(), side[area].get<double>(), 1e-4);
    }
    EXPECT_NEAR(fine["initial_gm_m"].get<double>(),
                side["initial_gm_m"].get<double>(), 1e-6);
    std::vector<double> angles = {30, 40, side["max_gz_heel_deg"],
                                  side["vanishing_heel_deg"]};
    for (double angle : angles) {
      SCOPED_TRACE(angle);
      const auto row = std::find_if(
          doc["points"].begin(), doc["points"].end(), [&](const Json& p) {
            return p["heel_deg"].get<double>() == angle &&
                   p["kind"] != "auxiliary";
          });
      ASSERT_NE(doc["points"].end(), row);
      if (angle == side["max_gz_heel_deg"].get<double>()) {
        EXPECT_EQ(side["max_gz_m"], (*row)["gz_m"]);
      }
    }
  }
  const double gm = fine["initial_gm_m"].get<double>();
  for (const char* angle : {"1e-200", "1e-15", "0.1"}) {
    SCOPED_TRACE(angle);
    const ProgramRun run = Run({"stability", "--heel", "0:60:10",
                                "--downflooding", angle, "--format", "json"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NEAR(gm,
                Json::parse(run.out)["starboard"]["initial_gm_m"].get<double>(),
                1e-6);
    EXPECT_THAT(run.err, HasSubstr(std::string("the downflooding angle, ") +
                                   angle + " degrees, lies among the angles"));
  }
}

// A body without geometry at the barge's side, just above the water
// upright: heeling puts its centroid under, and at the heels where the mass
// falls inside the jump it makes, those rows stand at the jump, short of
// the volume the mass needs, and a note says so.
TEST_F(StabilityCommandTest, RowsAtAPointBodysJump) {
  Write("sponson.json", R"({"title": "Barge", "density": 200,
    "root": {"name": "Barge", "components": [
      {"name": "Hull-1", "body": {"mesh": "box.stl", "units": "m"}},
      {"name": "Ballast-1",
       "body": {"centroid": [5, 0, 0.8], "volume": 0, "mass": 25000}},
      {"name": "Sponson-1",
       "body": {"centroid": [5, 1.9, 1.3], "volume": 4, "mass": 0}}]}})");
  const ProgramRun run = Run(
      {"stability", "sponson.json", "--heel", "0:40:1", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  const Json doc = Json::parse(run.out);
  const double volume = doc["mass_kg"].get<double>() / 1025;
  int at_jump = 0;
  for (const Json& p : doc["points"]) {
    SCOPED_TRACE(p["heel_deg"].get<double>());
    if (p["at_point_body_jump"].get<bool>()) {
      ++at_jump;
      EXPECT_LT(p["volume_m3"].get<double>(), volume);
    } else {
      EXPECT_NEAR(volume, p["volume_m3"].get<double>(), 1e-9 * volume);
    }
  }
  EXPECT_GT(at_jump, 0);
  EXPECT_THAT(run.err,
              HasSubstr("degrees no waterplane displaces the mass exactly: it "
                        "falls inside the jump that Sponson-1 (no geometry) "
                        "makes in the submerged volume, so those rows are at "
                        "the jump, where the volume displaced is less than "
                        "the mass needs.\n"));
}

}  // namespace
}  // namespace tarvenholm
