// Runs `tarvenholm float` on small files written by the tests: box barges
// whose figures have closed forms, bodies without geometry, the sinking
// case, a given draft, the drawing, and the built-in sample yacht.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Interface_Static.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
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

constexpr double kPi = 3.14159265358979323846;

// `shape` as a one-part STEP file written in millimetres.
void WriteStep(const std::string& path, const TopoDS_Shape& shape) {
  STEPCAFControl_Controller::Init();
  Handle(XCAFApp_Application) application =
      XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) document;
  application->NewDocument("MDTV-XCAF", document);
  XCAFDoc_DocumentTool::SetLengthUnit(document, 1.0);
  Handle(XCAFDoc_ShapeTool) shapes =
      XCAFDoc_DocumentTool::ShapeTool(document->Main());
  TDF_Label part = shapes->AddShape(shape, false);
  TDataStd_Name::Set(part, "Float");
  Interface_Static::SetCVal("write.step.unit", "MM");
  STEPCAFControl_Writer writer;
  writer.SetNameMode(true);
  ASSERT_TRUE(writer.Transfer(document, STEPControl_AsIs));
  ASSERT_EQ(IFSelect_RetDone, writer.Write(path.c_str()));
  application->Close(document);
}

class FloatCommandTest : public ProgramTest {
 protected:
  // Runs with --format json and returns the parsed figures.
  Json RunJson(std::vector<std::string> args) {
    args.push_back("--format");
    args.push_back("json");
    const ProgramRun run = Run(args);
    EXPECT_EQ(0, run.status) << run.err;
    return run.status == 0 ? Json::parse(run.out) : Json::object();
  }
};

void ExpectNear(double expected, const Json& actual, const char* what) {
  EXPECT_NEAR(expected, actual.get<double>(),
              1e-9 * std::max(1.0, std::fabs(expected)))
      << what;
}

void ExpectVector(const double (&expected)[3], const Json& actual,
                  const char* what) {
  ASSERT_EQ(3u, actual.size()) << what;
  for (int i = 0; i < 3; ++i) ExpectNear(expected[i], actual[i], what);
}

// A box barge of length L along x, beam B along y, depth H, floating at
// T = M / (rho L B) with KB = T / 2, KG = H / 2, BM = B^2 / 12T and
// L^2 / 12T. The JSON case turns the barge a quarter turn about z, so its
// length lies along y and the two BM swap.
TEST_F(FloatCommandTest, BoxBargeMatchesClosedForms) {
  Write("barge.stl", BoxStl(4, 2, 1));
  Write("barge_mm.stl", BoxStl(10000, 3000, 2000));
  Write("turned.json", R"({"title": "Turned", "density": 512.5,
    "root": {"name": "Turned", "components": [
      {"name": "Barge-1",
       "transform": [0, 1, 0, -1, 0, 0, 0, 0, 1, 3, -1, 0.5, 1],
       "body": {"mesh": "barge.stl"}}]}})");
  WriteStep((folder_ / "barge.step").string(),
            BRepPrimAPI_MakeBox(4, 2, 1).Shape());
  struct Case {
    std::vector<std::string> args;
    double length, beam, depth, density, water;
    bool turned;
    // Where the barge's lowest corner at the bow lies, and its beam's start.
    double x0, y0, z0;
  };
  // clang-format off
  const Case kCases[] = {
      {{"float", "barge.stl", "--density", "512.5"},
       4, 2, 1, 512.5, 1025, false, 0, -1, 0},
      {{"float", "barge_mm.stl", "--mesh-units", "mm", "--density", "300",
        "--water-density", "1000"},
       10, 3, 2, 300, 1000, false, 0, -1.5, 0},
      {{"float", "turned.json"}, 4, 2, 1, 512.5, 1025, true, 0, 0, 0.5},
      {{"float", "barge.step", "--density", "700"},
       4, 2, 1, 700, 1025, false, 0, 0, 0},
      {{"float", "barge.step", "--density", "700", "--deflection",
        "0.001,0.3"},
       4, 2, 1, 700, 1025, false, 0, 0, 0},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    const double mass = c.density * c.length * c.beam * c.depth;
    const double draft = mass / (c.water * c.length * c.beam);
    const Json r = RunJson(c.args);
    // The turned barge lies over x in [2, 4], y in [-1, 3].
    const double cx = c.turned ? 3 : c.x0 + c.length / 2;
    const double cy = c.turned ? 1 : c.y0 + c.beam / 2;
    ExpectNear(draft, r["draft_m"], "draft");
    ExpectNear(c.z0 + draft, r["waterplane_z_m"], "waterplane z");
    ExpectNear(mass / c.water, r["submerged_volume_m3"], "volume");
    ExpectNear(mass, r["displacement_kg"], "displacement");
    ExpectNear(mass, r["mass_kg"], "mass");
    ExpectVector({cx, cy, c.z0 + draft / 2}, r["center_of_buoyancy_m"], "B");
    ExpectVector({cx, cy, c.z0 + c.depth / 2}, r["center_of_mass_m"], "G");
    ExpectVector({0, 0, 0}, r["g_to_b_m"], "G to B");
    ExpectNear(c.length * c.beam, r["waterplane_area_m2"], "area");
    ExpectVector({cx, cy, c.z0 + draft}, r["center_of_flotation_m"], "F");
    ExpectNear(draft / 2, r["kb_m"], "KB");
    ExpectNear(c.depth / 2, r["kg_m"], "KG");
    const double across = c.turned ? c.length : c.beam;
    const double along = c.turned ? c.beam : c.length;
    const double bm_t = across * across / (12 * draft);
    const double bm_l = along * along / (12 * draft);
    ExpectNear(bm_t, r["bm_transverse_m"], "BM transverse");
    ExpectNear(bm_l, r["bm_longitudinal_m"], "BM longitudinal");
    ExpectNear(draft / 2 + bm_t - c.depth / 2, r["gm_transverse_m"], "GMT");
    ExpectNear(draft / 2 + bm_l - c.depth / 2, r["gm_longitudinal_m"], "GML");
    // The mass in translation and the box's inertia about G in rotation;
    // heave, K33 = rho g L B over M = rho L B T, in 2 pi sqrt(T / g).
    const Json& m = r["mass_matrix"];
    const double depth2 = c.depth * c.depth;
    const double inertia[3] = {mass * (across * across + depth2) / 12,
                               mass * (along * along + depth2) / 12,
                               mass * (across * across + along * along) / 12};
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) {
        const double expected = i != j ? 0 : i < 3 ? mass : inertia[i - 3];
        ExpectNear(expected, m[i][j], "mass matrix");
      }
    }
    const Json& k = r["stiffness_matrix"];
    const Json& periods = r["natural_periods"];
    ExpectNear(2 * kPi * std::sqrt(draft / 9.80665), periods["heave_s"],
               "heave period");
    ExpectNear(2 * kPi * std::sqrt(inertia[0] / k[3][3].get<double>()),
               periods["roll_s"], "roll period");
    ExpectNear(2 * kPi * std::sqrt(inertia[1] / k[4][4].get<double>()),
               periods["pitch_s"], "pitch period");
  }
}

// Held heeled, the mass matrix is in the earth frame's axes: the box's
// moments across and up mix by the heel, its moment along stays. A box
// too tall to stand upright has no roll period there.
TEST_F(FloatCommandTest, TheMassMatrixTurnsWithTheHeel) {
  Write("barge.stl", BoxStl(4, 2, 1));
  const double mass = 512.5 * 8, heel = 30 * kPi / 180;
  const double across = mass * (4 + 1) / 12, along = mass * (16 + 1) / 12,
               up = mass * (16 + 4) / 12;
  const Json r = RunJson({"float", "barge.stl", "--density", "512.5", "--heel",
                          "30", "--trim", "0"});
  const Json& m = r["mass_matrix"];
  const double c = std::cos(heel), s = std::sin(heel);
  ExpectNear(across, m[3][3], "roll");
  ExpectNear(c * c * along + s * s * up, m[4][4], "pitch");
  ExpectNear(s * s * along + c * c * up, m[5][5], "yaw");
  EXPECT_NEAR(c * s * (up - along), std::abs(m[4][5].get<double>()), 1e-9);
  EXPECT_EQ(m[4][5], m[5][4]);
  ExpectNear(0, m[3][4], "roll and pitch");

  Write("tower.stl", BoxStl(4, 1, 3));
  const Json tall =
      RunJson({"float", "tower.stl", "--density", "512.5", "--level"});
  EXPECT_LT(tall["stiffness_matrix"][3][3].get<double>(), 0);
  EXPECT_TRUE(tall["natural_periods"]["roll_s"].is_null());
  EXPECT_TRUE(tall["natural_periods"]["heave_s"].is_number());
}

// A vertical cylinder of radius r read from STEP: T = M / (rho pi r^2),
// KB = T / 2 and BM = r^2 / 4T both ways. Its triangulation follows
// --deflection, for a STEP assembly and for a STEP body of an assembly
// file alike. The sections are polygons inscribed in the circle; at the
// default deflection d = 0.1 mm their area falls short by about 4d / 3r,
// so the closed forms hold to 3e-4. A coarse deflection is visibly worse.
TEST_F(FloatCommandTest, SteppedCylinderFollowsTheDeflection) {
  const double r = 1, h = 2, density = 400;
  WriteStep((folder_ / "can.step").string(),
            BRepPrimAPI_MakeCylinder(r, h).Shape());
  Write("can.json", R"({"density": 400, "root": {"name": "Can",
    "components": [{"name": "Can-1", "body": {"step": "can.step"}}]}})");
  const double pi = 3.14159265358979323846;
  const double mass = density * pi * r * r * h;
  const double draft = mass / (1025 * pi * r * r);
  // Upright the can is unstable (it floats on its side), so it is held
  // level: these are the figures of its triangulated waterplane.
  for (const std::vector<std::string>& input :
       {std::vector<std::string>{"float", "can.step", "--density", "400",
                                 "--level"},
        {"float", "can.json", "--level"}}) {
    SCOPED_TRACE(input[1]);
    std::vector<std::string> coarse = input;
    coarse.insert(coarse.end(), {"--deflection", "0.02,0.5"});
    const Json fine = RunJson(input);
    const Json rough = RunJson(coarse);
    const double bm = r * r / (4 * draft);
    for (const char* key : {"bm_transverse_m", "bm_longitudinal_m"}) {
      EXPECT_NEAR(bm, fine[key].get<double>(), 3e-4 * bm) << key;
      const double off = std::fabs(rough[key].get<double>() - bm) / bm;
      EXPECT_GT(off, 1e-3) << key;
      EXPECT_LT(off, 0.1) << key;
    }
    EXPECT_NEAR(draft, fine["draft_m"].get<double>(), 3e-4 * draft);
    EXPECT_NEAR(draft / 2, fine["kb_m"].get<double>(), 3e-4 * draft);
    EXPECT_NEAR(h / 2, fine["kg_m"].get<double>(), 1e-9);
  }
}

// One figure a line in the report's number format, in the chosen units,
// with the locale's decimal symbol in the text only.
TEST_F(FloatCommandTest, TextInTheReportsStyle) {
  Write("barge.stl", BoxStl(4, 2, 1));
  const ProgramRun run = Run({"float", "barge.stl", "--density", "512.5"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  const std::string metres =
      "Position = free\n"
      "Heel angle = .0000 degrees\n"
      "Trim angle = .0000 degrees\n"
      "\n"
      "Draft = .5000 meters\n"
      "Draft aft = .5000 meters\n"
      "Draft forward = .5000 meters\n"
      "Trim = .0000 meters (even keel)\n"
      "Waterplane Z = .5000 meters\n"
      "Keel Z = .0000 meters\n"
      "\n"
      "Submerged volume = 4.0000 cubic meters\n"
      "Displacement = 4100.0000 kilograms\n"
      "Mass = 4100.0000 kilograms\n"
      "\n"
      "Center of buoyancy X = 2.0000 meters\n"
      "Center of buoyancy Y = .0000 meters\n"
      "Center of buoyancy Z = .2500 meters\n"
      "Center of mass X = 2.0000 meters\n"
      "Center of mass Y = .0000 meters\n"
      "Center of mass Z = .5000 meters\n"
      "G to B X = .0000 meters\n"
      "G to B Y = .0000 meters\n"
      "Waterline aft end X = 4.0000 meters\n"
      "Waterline forward end X = .0000 meters\n"
      "LCB from aft end of waterline = 2.0000 meters\n"
      "LCG from aft end of waterline = 2.0000 meters\n"
      "\n"
      "Center of buoyancy (earth frame) X = 2.0000 meters\n"
      "Center of buoyancy (earth frame) Y = .0000 meters\n"
      "Center of buoyancy (earth frame) Z = .2500 meters\n"
      "Center of mass (earth frame) X = 2.0000 meters\n"
      "Center of mass (earth frame) Y = .0000 meters\n"
      "Center of mass (earth frame) Z = .5000 meters\n"
      "Waterline Z (earth frame) = .5000 meters\n"
      "\n"
      "Waterplane area = 8.0000 square meters\n"
      "Center of flotation X = 2.0000 meters\n"
      "Center of flotation Y = .0000 meters\n"
      "LCF from aft end of waterline = 2.0000 meters\n"
      "\n"
      "KB = .2500 meters\n"
      "KG = .5000 meters\n"
      "BM transverse = .6667 meters\n"
      "BM longitudinal = 2.6667 meters\n"
      "GM transverse = .4167 meters\n"
      "GM longitudinal = 2.4167 meters\n"
      "\n"
      "KM transverse = .9167 meters\n"
      "KM longitudinal = 2.9167 meters\n"
      "TPC = .0820 tonnes per centimeter\n"
      "MCT 1 cm = .0248 tonne-meters per centimeter\n"
      "Waterline length = 4.0000 meters\n"
      "Waterline beam = 2.0000 meters\n"
      "Midship section area = 1.0000 square meters\n"
      "Wetted area = 14.0000 square meters\n"
      "Cb = 1.0000\n"
      "Cp = 1.0000\n"
      "Cm = 1.0000\n"
      "Cw = 1.0000\n";
  EXPECT_EQ(metres, run.out);

  const ProgramRun mm = Run({"float", "barge.stl", "--density", "512.5",
                             "--units", "mm", "--decimals", "1"});
  EXPECT_THAT(mm.out, HasSubstr("Draft = 500.0 millimeters\n"));
  EXPECT_THAT(mm.out, HasSubstr("Submerged volume = 4000000000.0 cubic "
                                "millimeters\n"));
  EXPECT_THAT(mm.out, HasSubstr("Displacement = 4100000.0 grams\n"));
  EXPECT_THAT(mm.out, HasSubstr("Waterplane area = 8000000.0 square "
                                "millimeters\n"));
  const ProgramRun in = Run({"float", "barge.stl", "--density", "512.5",
                             "--units", "in", "--decimals", "3"});
  EXPECT_THAT(in.out, HasSubstr("KB = 9.843 inches\n"));
  EXPECT_THAT(in.out, HasSubstr("Mass = 9038.949 pounds\n"));
  EXPECT_THAT(in.out, HasSubstr("Waterplane area = 12400.025 square "
                                "inches\n"));

  env_["LC_ALL"] = "de_DE.UTF-8";
  std::string comma = metres;
  for (size_t at = comma.find(" = "); at != std::string::npos;
       at = comma.find(" = ", at + 1)) {
    if (comma.compare(at, 8, " = free\n") == 0) continue;
    comma[comma.find('.', at)] = ',';
  }
  EXPECT_EQ(comma, Run({"float", "barge.stl", "--density", "512.5"}).out);
  EXPECT_THAT(
      Run({"float", "barge.stl", "--density", "512.5", "--format", "json"}).out,
      HasSubstr("\"draft_m\": 0.5,"));
}

// --draft gives the depth of the waterplane above the lowest point, in the
// length unit of --units, and reports there without solving.
TEST_F(FloatCommandTest, GivenDraft) {
  Write("barge.stl", BoxStl(4, 2, 1));
  Write("raised.json", R"({"density": 512.5, "root": {"name": "Raised",
    "components": [{"name": "Barge-1",
      "transform": [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 2, 1],
      "body": {"mesh": "barge.stl"}}]}})");
  struct Case {
    std::vector<std::string> args;
    double draft, waterplane_z;
  };
  const Case kCases[] = {
      {{"float", "barge.stl", "--density", "512.5", "--draft", "0.25"},
       0.25,
       0.25},
      {{"float", "barge.stl", "--density", "512.5", "--units", "mm", "--draft",
        "250"},
       0.25,
       0.25},
      {{"float", "barge.stl", "--density", "512.5", "--units", "in", "--draft",
        "10"},
       0.254,
       0.254},
      {{"float", "raised.json", "--draft", "0.75"}, 0.75, 2.75},
      // Deeper than the barge: the whole of it is under water.
      {{"float", "barge.stl", "--density", "512.5", "--draft", "3"}, 3, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    const Json r = RunJson(c.args);
    const double wet = std::min(c.draft, 1.0);
    ExpectNear(c.draft, r["draft_m"], "draft");
    ExpectNear(c.waterplane_z, r["waterplane_z_m"], "waterplane z");
    ExpectNear(8 * wet, r["submerged_volume_m3"], "volume");
    ExpectNear(8 * wet * 1025, r["displacement_kg"], "displacement");
    ExpectNear(4100, r["mass_kg"], "mass");
    ExpectNear(wet / 2, r["kb_m"], "KB");
    if (c.draft < 1) {
      ExpectNear(4 / (12 * wet), r["bm_transverse_m"], "BMT");
    } else {
      // Wholly under water: no waterplane, so no waterplane figures.
      EXPECT_TRUE(r["bm_transverse_m"].is_null());
      EXPECT_TRUE(r["waterplane_area_m2"].is_null());
      EXPECT_TRUE(r["center_of_flotation_m"].is_null());
    }
  }
  EXPECT_THAT(
      Run({"float", "barge.stl", "--units", "mm", "--draft", "250"}).out,
      HasSubstr("Draft = 250.0000 millimeters\n"));
}

// Heavier than the water its whole volume displaces: an error with both
// figures, nothing written.
TEST_F(FloatCommandTest, SinkingIsAnError) {
  Write("barge.stl", BoxStl(4, 2, 1));
  const ProgramRun run =
      Run({"float", "barge.stl", "--density", "1100", "--svg", "sunk.svg"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(
      "tarvenholm: barge.stl: The assembly sinks: its mass of 8800 kg is "
      "more than the 8200 kg of water its whole volume of 8 cubic meters "
      "displaces.\n",
      run.err);
  EXPECT_FALSE(fs::exists(folder_ / "sunk.svg"));
  EXPECT_FALSE(fs::exists(folder_ / "sunk.svg.writing"));
  // In fresh water even a lighter barge goes down.
  EXPECT_EQ(1, Run({"float", "barge.stl", "--density", "1010",
                    "--water-density", "1000"})
                   .status);
  EXPECT_EQ(0, Run({"float", "barge.stl", "--density", "1010"}).status);
}

// The drawing replaces only a regular file, and only once it is whole.
TEST_F(FloatCommandTest, DrawingRefusesWhatIsNoRegularFile) {
  Write("barge.stl", BoxStl(4, 2, 1));
  fs::create_directories(folder_ / "folder");
  struct Case {
    const char* path;
    const char* error;
  };
  const Case kCases[] = {
      {"/dev/null",
       "tarvenholm: /dev/null: cannot write the drawing: it is a device, not "
       "a regular file.\n"},
      {"folder",
       "tarvenholm: folder: cannot write the drawing: it is a folder, not a "
       "regular file.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const ProgramRun run = Run({"float", "barge.stl", "--svg", c.path});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(c.error, run.err);
  }
  EXPECT_TRUE(fs::is_empty(folder_ / "folder"));
}

// Bodies without geometry count wholly wet below the waterplane and dry
// above it, each named in a note; a mass inside the jump such a body makes
// floats at the jump, with a note.
TEST_F(FloatCommandTest, BodiesWithoutGeometry) {
  Write("barge.stl", BoxStl(4, 2, 1));
  // 2000 kg of barge, 1000 kg of ballast inside it at z = 0.2 (0.1 m^3),
  // 54 kg of mast above.
  Write("ballasted.json", R"({"title": "Ballasted", "density": 250,
    "root": {"name": "Ballasted", "components": [
      {"name": "Barge-1", "body": {"mesh": "barge.stl"}},
      {"name": "Ballast-1", "density": 10000,
       "body": {"centroid": [1, 0, 0.2], "volume": 0.1}},
      {"name": "Mast-1", "density": 2700,
       "body": {"centroid": [2, 0, 3], "volume": 0.02}}]}})");
  const ProgramRun run =
      Run({"float", "ballasted.json", "--level", "--format", "json"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(
      "tarvenholm: note: Ballast-1 has no geometry to cut at the waterplane: "
      "its centroid lies below the water, so its whole volume counts as "
      "submerged.\n"
      "tarvenholm: note: Mast-1 has no geometry to cut at the waterplane: its "
      "centroid lies above the water, so it counts as dry.\n",
      run.err);
  const Json r = Json::parse(run.out);
  const double mass = 2000 + 1000 + 54;
  const double draft = (mass / 1025 - 0.1) / 8;
  const double volume = 8 * draft + 0.1;
  ExpectNear(draft, r["draft_m"], "draft");
  ExpectNear(volume, r["submerged_volume_m3"], "volume");
  ExpectVector({(8 * draft * 2 + 0.1 * 1) / volume, 0,
                (8 * draft * draft / 2 + 0.1 * 0.2) / volume},
               r["center_of_buoyancy_m"], "B");
  EXPECT_FALSE(r["at_point_body_jump"].get<bool>());

  // 2000 kg of barge and 1000 kg of tanks holding 2 m^3 at z = 0.3, in
  // fresh water: 2400 kg displaced just below the tanks, 4400 kg just above.
  Write("tank.json", R"({"title": "Tank", "density": 250,
    "root": {"name": "Tank", "components": [
      {"name": "Barge-1", "body": {"mesh": "barge.stl"}},
      {"name": "Tank-1", "density": 500,
       "body": {"centroid": [2, 0, 0.3], "volume": 2}}]}})");
  Write("tanks.json", R"({"title": "Tanks", "density": 250,
    "root": {"name": "Tanks", "components": [
      {"name": "Barge-1", "body": {"mesh": "barge.stl"}},
      {"name": "Tank-1", "density": 500,
       "body": {"centroid": [1, 0, 0.3], "volume": 1}},
      {"name": "Tank-2", "density": 500,
       "body": {"centroid": [3, 0, 0.3], "volume": 1}}]}})");
  // At the jump the tanks' centroids lie on the waterplane.
  const char kOnTheWater[] =
      " has no geometry to cut at the waterplane: its centroid lies on "
      "the water, so it counts as dry.\n";
  const std::pair<const char*, std::string> kJumps[] = {
      {"tank.json",
       "tarvenholm: note: Tank-1" + std::string(kOnTheWater) +
           "tarvenholm: note: no waterplane displaces the mass exactly: it "
           "falls inside the jump that Tank-1 (no geometry) makes in the "
           "submerged volume at its centroid, so the draft given is the draft "
           "at that jump, where the displacement is 2400.0000 kilograms.\n"},
      {"tanks.json",
       "tarvenholm: note: Tank-1" + std::string(kOnTheWater) +
           "tarvenholm: note: Tank-2" + kOnTheWater +
           "tarvenholm: note: no waterplane displaces the mass exactly: it "
           "falls inside the jump that Tank-1 and Tank-2 (no geometry) make "
           "in the submerged volume at their centroids, so the draft given is "
           "the draft at that jump, where the displacement is 2400.0000 "
           "kilograms.\n"},
  };
  for (const auto& [file, notes] : kJumps) {
    SCOPED_TRACE(file);
    const ProgramRun jump =
        Run({"float", file, "--water-density", "1000", "--format", "json"});
    EXPECT_EQ(0, jump.status);
    EXPECT_EQ(notes, jump.err);
    const Json j = Json::parse(jump.out);
    ExpectNear(0.3, j["draft_m"], "draft at the jump");
    ExpectNear(2400, j["displacement_kg"], "displacement at the jump");
    ExpectNear(3000, j["mass_kg"], "mass");
    EXPECT_TRUE(j["at_point_body_jump"].get<bool>());
  }
}

TEST_F(FloatCommandTest, InputAndUsageErrors) {
  Write("barge.stl", BoxStl(4, 2, 1));
  Write("scaled.json", R"({"root": {"name": "Scaled", "components": [
    {"name": "Barge-1", "transform": [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2],
     "body": {"mesh": "barge.stl"}}]}})");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::optional<std::string> first_line;
  };
  const auto water = [](const std::string& text) {
    return "tarvenholm: --water-density: must be a density from 900 (fresh "
           "water) to 1300 (brine) kg/m^3, not '" +
           text + "'";
  };
  const auto too_far = [](const std::string& option) {
    return "tarvenholm: " + option +
           " lies too far from the geometry: at most 462.258 meters either "
           "way (100 times the diagonal of its box, beyond where it lies).";
  };
  const Case kCases[] = {
      {{"float", "scaled.json"},
       1,
       "tarvenholm: scaled.json: component \"Barge-1\" is placed with a "
       "scale of 2; float needs unscaled placements, since the measured "
       "volume is not scaled with the geometry."},
      {{"float", "barge.stl", "--select", "Hull-1"},
       1,
       "tarvenholm: barge.stl: --select names the component \"Hull-1\", "
       "which the file does not have."},
      {{"float", "barge.stl", "--deflection", "0.001"},
       2,
       "tarvenholm: --deflection: needs two positive numbers, LINEAR,ANGULAR "
       "(metres and radians), not '0.001'"},
      {{"float", "barge.stl", "--deflection", "0.001,-1"}, 2, std::nullopt},
      {{"float", "barge.stl", "--draft", "0"},
       2,
       "tarvenholm: --draft: must be a positive decimal number, not '0'"},
      {{"float", "barge.stl", "--water-density", "-1000"}, 2, water("-1000")},
      {{"float", "barge.stl", "--water-density", "1e308"}, 2, water("1e308")},
      {{"float", "barge.stl", "--water-density", "899.99"}, 2, water("899.99")},
      // The box's diagonal is the square root of 21 m, its far corner 4 m
      // from the origin.
      {{"float", "barge.stl", "--keel-z", "1e308"}, 2, too_far("--keel-z")},
      {{"float", "barge.stl", "--keel-z", "-462.3"}, 2, too_far("--keel-z")},
      {{"float", "barge.stl", "--draft", "1e6"}, 2, too_far("--draft")},
      {{"float", "barge.stl", "--format", "csv"}, 2, std::nullopt},
      {{"float", "barge.stl", "--units", "ft"}, 2, std::nullopt},
      {{"float", "barge.stl", "--level", "--heel", "5"},
       2,
       "tarvenholm: --level cannot be given with --heel or --trim."},
      {{"float", "barge.stl", "--heel", "nan"},
       2,
       "tarvenholm: --heel: must be a number of degrees between -180 and 180, "
       "not 'nan'"},
      {{"float", "barge.stl", "--trim", "1e999"},
       2,
       "tarvenholm: --trim: must be a number of degrees between -90 and 90, "
       "not '1e999'"},
      {{"float", "barge.stl", "--forward", "y"}, 2, std::nullopt},
      {{"float", "barge.stl", "--up", "-z"}, 2, std::nullopt},
      {{"float", "barge.stl", "--keel-z", "inf"},
       2,
       "tarvenholm: --keel-z: must be a number, not 'inf'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ("", run.out);
    // Every message is one line; a usage error's ends with the hint.
    ASSERT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    const std::string line = run.err.substr(0, run.err.size() - 1);
    const std::string hint =
        c.status == 2 ? "; try 'tarvenholm float --help'" : "";
    if (c.first_line) {
      // A usage error's message gives up its full stop to the hint.
      std::string expected = *c.first_line;
      if (!hint.empty() && expected.back() == '.') expected.pop_back();
      EXPECT_EQ(expected + hint, line);
    } else {
      EXPECT_THAT(line, ::testing::StartsWith("tarvenholm: "));
      EXPECT_THAT(line, ::testing::EndsWith(hint));
    }
  }
}

// A held heel is any up to half a turn either way, a held trim any up to a
// quarter turn (the drafts then absent), each held exactly; beyond is a
// usage error, in float as in hydrostatics. The two boxes side by side
// find their heel at every held trim, the heeling lever bracketed where
// Newton steps do not reach it.
TEST_F(FloatCommandTest, HeldAnglesOneRule) {
  Write("barge.stl", BoxStl(4, 2, 1));
  Write("long.stl", BoxStlBetween({0, 0, 0}, {10, 1, 1}));
  Write("flat.stl", BoxStlBetween({0, 1, 0}, {10, 3.5, 0.3}));
  Write("two.json", R"({"density": 500, "root": {"name": "Two",
    "components": [{"name": "Long-1", "body": {"mesh": "long.stl"}},
                   {"name": "Flat-1", "body": {"mesh": "flat.stl"}}]}})");
  struct Case {
    std::vector<std::string> args;
    const char* held;
    double degrees;
  };
  const Case kCases[] = {
      {{"barge.stl", "--trim", "89.9"}, "trim_deg", 89.9},
      {{"barge.stl", "--trim", "90"}, "trim_deg", 90},
      {{"barge.stl", "--trim", "-90"}, "trim_deg", -90},
      {{"barge.stl", "--heel", "180"}, "heel_deg", 180},
      {{"barge.stl", "--heel", "-180"}, "heel_deg", -180},
      {{"two.json", "--trim", "30"}, "trim_deg", 30},
      {{"two.json", "--trim", "-45"}, "trim_deg", -45},
      {{"two.json", "--trim", "60"}, "trim_deg", 60},
      {{"two.json", "--trim", "85"}, "trim_deg", 85},
      {{"two.json", "--trim", "-89.9"}, "trim_deg", -89.9},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = {"float", "--density", "500"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    const Json r = RunJson(args);
    if (r.empty()) continue;
    EXPECT_NEAR(c.degrees, r[c.held].get<double>(), 1e-12);
    EXPECT_NEAR(r["mass_kg"].get<double>(), r["displacement_kg"].get<double>(),
                1e-6 * r["mass_kg"].get<double>());
    const char* lever = std::string(c.held) == "trim_deg" ? "righting_lever_m"
                                                          : "trimming_lever_m";
    EXPECT_NEAR(0, r[lever].get<double>(), 1e-8);
    if (std::abs(c.degrees) == 90) {
      EXPECT_TRUE(r["draft_m"].is_null());
    }
  }
  const ProgramRun on_end = Run(
      {"hydrostatics", "barge.stl", "--drafts", "0.5:0.5:1", "--trim", "-90"});
  EXPECT_EQ(0, on_end.status) << on_end.err;
  EXPECT_THAT(on_end.err,
              HasSubstr("tarvenholm: note: trimmed a quarter turn the up axis "
                        "lies in the waterplane: every draft gives the same "
                        "waterplane"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"float", "barge.stl", "--trim", "90.01"},
        {"float", "barge.stl", "--heel", "-180.5"},
        {"hydrostatics", "barge.stl", "--drafts", "1:1:1", "--trim", "-91"}}) {
    SCOPED_TRACE(args[2] + " " + args.back());
    const ProgramRun run = Run(args);
    EXPECT_EQ(2, run.status);
    EXPECT_THAT(run.err, HasSubstr("must be a number of degrees between -"));
  }
}

// The barge 4 m long, 2 m wide, 1 m deep, with 1000 kg of ballast at one
// end: free, it trims down at that end until B lies under G. The bow is at
// x = 0 unless --forward +x says x runs forward, so the same ballast trims
// it by the stern or by the head.
TEST_F(FloatCommandTest, FreeTrimAndTheShipsAxes) {
  Write("barge.stl", BoxStl(4, 2, 1));
  Write("ballast.json", R"({"density": 250, "root": {"name": "Trimmed",
    "components": [
      {"name": "Barge-1", "body": {"mesh": "barge.stl"}},
      {"name": "Ballast-1", "density": 1000000,
       "body": {"centroid": [3.5, 0, 0.3], "volume": 0.001}}]}})");
  const double kPi = 3.14159265358979323846;
  struct Case {
    std::vector<std::string> args;
    double trim_sign;  // +1 by the stern
    const char* words;
  };
  const Case kCases[] = {
      {{"float", "ballast.json"}, 1, "by the stern"},
      {{"float", "ballast.json", "--forward", "+x"}, -1, "by the head"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    const Json r = RunJson(c.args);
    const double trim = r["trim_rad"].get<double>();
    EXPECT_GT(c.trim_sign * trim, 0.01);
    EXPECT_NEAR(0, r["heel_rad"].get<double>(), 1e-9);
    // B under G, and the waterplane a plane: the drafts at the ends differ
    // by L tan(trim), aft minus forward, midships their mean.
    EXPECT_NEAR(0, r["g_to_b_m"][0].get<double>(), 1e-9);
    EXPECT_NEAR(c.trim_sign * 4 * std::tan(std::abs(trim)),
                r["trim_m"].get<double>(), 1e-9);
    EXPECT_NEAR(
        (r["draft_aft_m"].get<double>() + r["draft_forward_m"].get<double>()) /
            2,
        r["draft_m"].get<double>(), 1e-9);
    EXPECT_NEAR(r["mass_kg"].get<double>(), r["displacement_kg"].get<double>(),
                1e-6);
    EXPECT_NEAR(trim * 180 / kPi, r["trim_deg"].get<double>(), 1e-12);
    const ProgramRun text = Run(c.args);
    EXPECT_THAT(text.out, HasSubstr(std::string(" meters ") + c.words + "\n"));
  }
  // --level keeps the old float: no trim, the lever left over.
  const Json level = RunJson({"float", "ballast.json", "--level"});
  EXPECT_EQ(0, level["trim_rad"].get<double>());
  EXPECT_GT(std::abs(level["g_to_b_m"][0].get<double>()), 0.1);
  EXPECT_EQ("level", level["equilibrium"]);
  // On its side the up axis lies in the waterplane: no draft along it.
  const Json side = RunJson({"float", "ballast.json", "--heel", "90"});
  EXPECT_EQ(90, side["heel_deg"].get<double>());
  EXPECT_TRUE(side["draft_m"].is_null());
  EXPECT_TRUE(side["draft_aft_m"].is_null());
  EXPECT_TRUE(side["trim_m"].is_null());
  EXPECT_THAT(Run({"float", "ballast.json", "--heel", "90"}).out,
              ::testing::Not(HasSubstr("Draft")));
  // A held heel leaves trim and sinkage free; the heave-roll coupling shows.
  const Json heeled = RunJson({"float", "ballast.json", "--heel", "10"});
  EXPECT_NEAR(10, heeled["heel_deg"].get<double>(), 1e-12);
  EXPECT_GT(heeled["trim_rad"].get<double>(), 0.01);
  const Json& k = heeled["stiffness_matrix"];
  EXPECT_GT(std::abs(k[2][3].get<double>()), 100);
  // Held away from equilibrium, B lies off the vertical through G: a yaw
  // turns that lever and changes the roll moment (K56 = -ρg∇ (y_B - y_G)),
  // but the forces, vertical, have no moment about the vertical (K65 = 0).
  // The rest is symmetric.
  const double rho_g_volume =
      1025 * 9.80665 * heeled["submerged_volume_m3"].get<double>();
  EXPECT_GT(std::abs(heeled["righting_lever_m"].get<double>()), 0.01);
  EXPECT_NEAR(-rho_g_volume * heeled["righting_lever_m"].get<double>(),
              k[4][5].get<double>(), 1e-9 * rho_g_volume);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(0, k[5][i].get<double>()) << i;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) EXPECT_EQ(k[i][j], k[j][i]) << i << j;
  }
}

// The stiffness matrix of the level barge against its formulas, and the
// same barge modelled with y up and with a baseline of its own.
TEST_F(FloatCommandTest, StiffnessAxesAndDatum) {
  Write("barge.stl", BoxStl(4, 2, 1));
  // The barge turned so that its depth runs along y and its breadth along
  // -z: the y-up model of the same barge.
  Write("yup.json", R"({"density": 512.5, "root": {"name": "Y up",
    "components": [{"name": "Barge-1",
      "transform": [1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1],
      "body": {"mesh": "barge.stl"}}]}})");
  const double rho_g = 1025 * 9.80665, volume = 4, draft = 0.5;
  const Json z_up = RunJson({"float", "barge.stl", "--density", "512.5"});
  const Json& k = z_up["stiffness_matrix"];
  EXPECT_EQ(9.80665, z_up["gravity_m_s2"].get<double>());
  ExpectNear(rho_g * 8, k[2][2], "K33");
  ExpectNear(rho_g * volume * (draft / 2 + 4 / (12 * draft) - 0.5), k[3][3],
             "K44");
  ExpectNear(rho_g * volume * (draft / 2 + 16 / (12 * draft) - 0.5), k[4][4],
             "K55");
  EXPECT_EQ(0, k[5][5].get<double>());

  const Json y_up = RunJson({"float", "yup.json", "--up", "+y"});
  ExpectNear(draft, y_up["draft_m"], "y-up draft");
  ExpectNear(draft, y_up["waterplane_z_m"], "y-up waterplane");
  ExpectNear(z_up["gm_transverse_m"].get<double>(), y_up["gm_transverse_m"],
             "y-up GM");
  EXPECT_NEAR(0, y_up["heel_rad"].get<double>(), 1e-9);

  // A given draft at a held heel: the waterplane passes the draft above K
  // on the up axis through G, so the heeled wall-sided barge keeps its
  // volume. G lies on that waterline, so the section's centroid stays
  // under it: no heave-roll coupling.
  const Json heeled = RunJson({"float", "barge.stl", "--density", "512.5",
                               "--draft", "0.5", "--heel", "10"});
  EXPECT_EQ("draft given", heeled["equilibrium"]);
  ExpectNear(10, heeled["heel_deg"], "held heel");
  ExpectNear(0.5, heeled["draft_m"], "midships draft");
  ExpectNear(volume, heeled["submerged_volume_m3"], "heeled volume");
  EXPECT_NEAR(0, heeled["stiffness_matrix"][2][3].get<double>(), 1e-6);
  EXPECT_GT(heeled["righting_lever_m"].get<double>(), 0.01);

  // A baseline 0.2 m below the bottom: drafts and heights grow by 0.2.
  const Json keel = RunJson({"float", "barge.stl", "--density", "512.5",
                             "--keel-z", "-200", "--units", "mm"});
  ExpectNear(-0.2, keel["keel_z_m"], "keel");
  ExpectNear(draft + 0.2, keel["draft_m"], "draft from the baseline");
  ExpectNear(draft / 2 + 0.2, keel["kb_m"], "KB");
  ExpectNear(0.7, keel["kg_m"], "KG");
  ExpectNear(z_up["gm_transverse_m"].get<double>(), keel["gm_transverse_m"],
             "GM");
}

// Placements, point bodies and drafts that float could not take before.
TEST_F(FloatCommandTest, PlacementsPointsAndFarDrafts) {
  Write("barge.stl", BoxStl(4, 2, 1));
  // Mirrored in y: the same barge, its triangles turned inside out by the
  // placement; float turns them back.
  Write("mirrored.json", R"({"density": 512.5, "root": {"name": "Mirror",
    "components": [{"name": "Barge-1",
      "transform": [1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 1],
      "body": {"mesh": "barge.stl"}}]}})");
  const Json mirrored = RunJson({"float", "mirrored.json"});
  ExpectNear(4, mirrored["submerged_volume_m3"], "mirrored volume");
  ExpectNear(0.5, mirrored["draft_m"], "mirrored draft");

  Write("sheared.json", R"({"root": {"name": "Sheared", "components": [
    {"name": "Barge-1", "transform": [1, 0.5, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],
     "body": {"mesh": "barge.stl"}}]}})");
  const ProgramRun sheared = Run({"float", "sheared.json"});
  EXPECT_EQ(1, sheared.status);
  EXPECT_EQ(
      "tarvenholm: sheared.json: component \"Barge-1\" is placed with a "
      "rotation that is not orthogonal (it stretches or shears the "
      "geometry); float needs rigid placements, since the measured volume is "
      "not changed with the geometry.\n",
      sheared.err);

  // One body without geometry, half as dense as the water: it floats at
  // its jump, its centroid on the water.
  Write("buoy.json", R"({"root": {"name": "Buoy", "components": [
    {"name": "Buoy-1", "density": 512.5,
     "body": {"centroid": [1, 2, 3], "volume": 2}}]}})");
  const ProgramRun buoy = Run({"float", "buoy.json", "--format", "json"});
  ASSERT_EQ(0, buoy.status) << buoy.err;
  const Json b = Json::parse(buoy.out);
  EXPECT_TRUE(b["at_point_body_jump"].get<bool>());
  ExpectNear(3, b["waterplane_z_m"], "buoy waterplane");
  EXPECT_TRUE(b["center_of_flotation_m"].is_null());
  EXPECT_THAT(buoy.err, HasSubstr("its centroid lies on the water"));

  // Far above the top, as far as a draft may lie, the whole barge is
  // under water, exactly.
  for (const char* far : {"50", "462.25"}) {
    SCOPED_TRACE(far);
    const ProgramRun run = Run({"float", "barge.stl", "--density", "512.5",
                                "--draft", far, "--format", "json"});
    ASSERT_EQ(0, run.status) << run.err;
    const Json r = Json::parse(run.out);
    ExpectNear(8, r["submerged_volume_m3"], "whole volume");
    ExpectVector({2, 0, 0.5}, r["center_of_buoyancy_m"], "B");
    EXPECT_TRUE(r["waterplane_area_m2"].is_null());
    EXPECT_THAT(run.err, HasSubstr("no waterplane: the assembly lies wholly "
                                   "below the water"));
  }
}

// On a horizontal face the waterplane jumps: the deck awash at a given
// draft, and a solved draft that lands on a shelf.
TEST_F(FloatCommandTest, WaterplaneOnAFace) {
  Write("barge.stl", BoxStl(4, 2, 1));
  Write("wide.stl", BoxStl(4, 4, 1));
  Write("stepped.json", R"({"root": {"name": "Stepped", "components": [
    {"name": "Lower-1", "density": 1025, "body": {"mesh": "barge.stl"}},
    {"name": "Upper-1", "density": 0,
     "transform": [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1],
     "body": {"mesh": "wide.stl"}}]}})");
  struct Case {
    std::vector<std::string> args;
    const char* below;
    const char* above;
  };
  const Case kCases[] = {
      {{"float", "barge.stl", "--draft", "1"}, "8.0000", ".0000"},
      {{"float", "stepped.json", "--level"}, "8.0000", "16.0000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[1]);
    const ProgramRun run = Run(c.args);
    ASSERT_EQ(0, run.status) << run.err;
    const std::string below =
        std::string(
            "the waterplane lies on a horizontal face of the "
            "geometry, where the waterplane area and GM jump: just "
            "below it a waterplane area of ") +
        c.below + " square meters";
    EXPECT_THAT(run.err, HasSubstr(below));
    EXPECT_THAT(run.err, HasSubstr(std::string("just above it a waterplane "
                                               "area of ") +
                                   c.above + " square meters"));
  }
  EXPECT_THAT(Run({"float", "barge.stl", "--draft", "0.5"}).err,
              ::testing::Not(HasSubstr("horizontal face")));
}

// A vessel with negative GM upright settles at an angle of loll, stable
// there; a note names it. Held upright, its GM is negative.
TEST_F(FloatCommandTest, LollIsNamed) {
  Write("barge.stl", BoxStl(4, 2, 1));
  Write("tall.json", R"({"density": 250, "root": {"name": "Tall",
    "components": [
      {"name": "Barge-1", "body": {"mesh": "barge.stl"}},
      {"name": "Weight-1", "density": 1000000,
       "body": {"centroid": [2, 0, 3], "volume": 0.001}}]}})");
  const ProgramRun run = Run({"float", "tall.json", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  const Json r = Json::parse(run.out);
  EXPECT_GT(std::abs(r["heel_rad"].get<double>()), 0.1);
  EXPECT_GT(r["stiffness_matrix"][3][3].get<double>(), 0);
  EXPECT_THAT(run.err, HasSubstr("the assembly lolls: upright its GM "
                                 "transverse is -"));
  EXPECT_THAT(run.err, HasSubstr("settles at an angle of loll of"));
  const Json upright = RunJson({"float", "tall.json", "--heel", "0"});
  EXPECT_LT(upright["gm_transverse_m"].get<double>(), 0);
  EXPECT_THAT(Run({"float", "barge.stl", "--density", "512.5"}).err,
              ::testing::Not(HasSubstr("loll")));
}

// A STEP cylinder as dense as the water all but floats awash: its mass and
// its buoyancy come from the same triangulation, said in a note.
TEST_F(FloatCommandTest, StepBodyFloatsAsOneGeometry) {
  WriteStep((folder_ / "can.step").string(),
            BRepPrimAPI_MakeCylinder(1, 2).Shape());
  const ProgramRun run =
      Run({"float", "can.step", "--density", "1024.9", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  const Json r = Json::parse(run.out);
  EXPECT_NEAR(2 * 1024.9 / 1025, r["draft_m"].get<double>(), 1e-9);
  EXPECT_EQ("triangulation", r["step_geometry"]["floated_as"]);
  EXPECT_LT(r["step_geometry"]["volume_difference_m3"].get<double>(), 0);
  EXPECT_THAT(run.err, HasSubstr("STEP solids float as their triangulation"));
}

// With no file, the built-in yacht floats upright on its hull and keel
// meshes, with positive transverse GM and the waterplane between 20 % and
// 60 % of the depth up from the bottom, counted either on the hull alone
// (1.5 m from its keel line to the deck at z = 0) or on the whole yacht
// (2.8 m from the keel's tip, where the draft is measured from).
TEST_F(FloatCommandTest, SampleYachtFloatsUprightAndStable) {
  const ProgramRun run = Run({"float", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  const Json r = Json::parse(run.out);
  const double hull_depth = 1.5;
  const double in_hull = r["waterplane_z_m"].get<double>() + hull_depth;
  EXPECT_GT(in_hull, 0.2 * hull_depth);
  EXPECT_LT(in_hull, 0.6 * hull_depth);
  const double overall_depth = 2.8;
  ExpectNear(-overall_depth, r["keel_z_m"], "keel tip");
  EXPECT_GT(r["draft_m"].get<double>(), 0.2 * overall_depth);
  EXPECT_LT(r["draft_m"].get<double>(), 0.6 * overall_depth);
  EXPECT_GT(r["gm_transverse_m"].get<double>(), 0);
  EXPECT_GT(r["gm_longitudinal_m"].get<double>(), 0);
  EXPECT_NEAR(0, r["center_of_buoyancy_m"][1].get<double>(), 1e-9);
  EXPECT_NEAR(0, r["g_to_b_m"][1].get<double>(), 1e-9);
  const double mass = r["mass_kg"].get<double>();
  EXPECT_NEAR(mass, r["displacement_kg"].get<double>(), 1e-9 * mass);
  const ProgramRun measured = Run({"measure", "--format", "json"});
  EXPECT_EQ(Json::parse(measured.out)["mass_kg"], r["mass_kg"]);
  // Every body of the sample has geometry to cut: nothing to note.
  EXPECT_EQ("", run.err);
}

// Held at any heel over half a turn the sample floats with its mass
// displaced and nothing to note: its mast and rudder are meshes, so no
// trim brings a body without geometry onto the water (heels of 31° to 33°
// once stood at the rudder's jump).
TEST_F(FloatCommandTest, SampleYachtFloatsAtEveryHeldHeel) {
  std::vector<std::string> heels = {"31.2", "32", "33.2", "180"};
  for (int tenths = 0; tenths < 1800; tenths += 73)
    heels.push_back(std::to_string(tenths / 10) + "." +
                    std::to_string(tenths % 10));
  for (const std::string& heel : heels) {
    SCOPED_TRACE(heel);
    const ProgramRun run = Run({"float", "--heel", heel, "--format", "json"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    const Json r = Json::parse(run.out);
    EXPECT_FALSE(r["at_point_body_jump"].get<bool>());
    const double mass = r["mass_kg"].get<double>();
    EXPECT_NEAR(mass, r["displacement_kg"].get<double>(), 1e-9 * mass);
  }
}

// The sample yacht floats freely trimmed by the stern. Its F does not lie
// under G along the ship, so K55 is not ρg∇GM_L: it holds the parallel-axis
// term ρgA(x_F - x_G)² besides, while K44 is ρg∇GM_T (F under G across).
TEST_F(FloatCommandTest, SampleYachtStiffnessAgainstItsMetacentres) {
  const Json r = RunJson({"float"});
  EXPECT_GT(r["trim_deg"].get<double>(), 0.2);
  EXPECT_LT(r["trim_deg"].get<double>(), 0.4);
  EXPECT_GT(r["trim_m"].get<double>(), 0);
  const double rho_g = 1025 * 9.80665;
  const double volume = r["submerged_volume_m3"].get<double>();
  const double area = r["waterplane_area_m2"].get<double>();
  const Json& k = r["stiffness_matrix"];
  const double k44 = k[3][3].get<double>(), k55 = k[4][4].get<double>();
  const double gm_t = r["gm_transverse_m"].get<double>();
  const double gm_l = r["gm_longitudinal_m"].get<double>();
  EXPECT_NEAR(rho_g * volume * gm_t, k44, 1e-9 * k44);
  // x_F - x_G along the earth's x: F and G both in the earth frame.
  const double n_x = r["waterplane_normal"][0].get<double>();
  const double n_z = r["waterplane_normal"][2].get<double>();
  const double f_x = r["center_of_flotation_m"][0].get<double>();
  const double f_z = r["center_of_flotation_m"][2].get<double>();
  const double g_x = r["center_of_mass_m"][0].get<double>();
  const double g_z = r["center_of_mass_m"][2].get<double>();
  // The earth's x in the body: along the waterplane, across its normal.
  const double along = (f_x - g_x) * n_z - (f_z - g_z) * n_x;
  EXPECT_GT(std::abs(k55 - rho_g * volume * gm_l), 1e-4 * k55);
  EXPECT_NEAR(rho_g * (volume * gm_l + area * along * along), k55, 1e-9 * k55);
}

// The side and front views with the waterline, B and G, rendered by
// rsvg-convert; the drawing changes nothing in the output.
TEST_F(FloatCommandTest, DrawingWithTheWaterline) {
  Write("barge.stl", BoxStl(4, 2, 1));
  const std::vector<std::vector<std::string>> kRuns = {
      {"float", "--svg", "sample.svg"},
      {"float", "barge.stl", "--density", "512.5", "--units", "mm", "--svg",
       "barge.svg"},
  };
  for (const std::vector<std::string>& args : kRuns) {
    const std::string svg_name = args.back();
    SCOPED_TRACE(svg_name);
    const ProgramRun run = Run(args);
    EXPECT_EQ(0, run.status) << run.err;
    std::vector<std::string> plain = args;
    plain.resize(plain.size() - 2);
    EXPECT_EQ(Run(plain).out, run.out);
    const std::string svg = Slurp(folder_ / svg_name);
    for (const char* id :
         {"waterline-side", "waterline-front", "cob-side", "cob-front",
          "com-side", "com-front", "lines-profile", "lines-body-plan",
          "lines-half-breadth"}) {
      EXPECT_THAT(svg, HasSubstr(std::string("id=\"") + id + "\"")) << id;
    }
    EXPECT_THAT(svg, ::testing::Not(HasSubstr("cov-side")));
    const ProgramRun render =
        RunProgram("/usr/bin/rsvg-convert", {"-o", svg_name + ".png", svg_name},
                   folder_.string(), env_);
    EXPECT_EQ(0, render.status) << render.err;
    EXPECT_EQ("", render.err);
    EXPECT_GT(fs::file_size(folder_ / (svg_name + ".png")), 0u);
  }
}

// The figures the float drawing labels are the text's: G and B in the
// earth frame and the water's height there, to the same decimals (the
// picture adding the leading zero the text leaves out).
TEST_F(FloatCommandTest, TheDrawingLabelsFiguresTheTextPrints) {
  const ProgramRun run = Run({"float", "--svg", "sample.svg"});
  ASSERT_EQ(0, run.status) << run.err;
  const std::string svg = Slurp(folder_ / "sample.svg");
  // The text's way of writing a number: no zero before the point.
  auto as_text = [](std::string number) {
    const size_t digits = number.find_first_not_of('-');
    if (number.compare(digits, 2, "0.") == 0) number.erase(digits, 1);
    return number;
  };
  struct Case {
    const char* label;  // the start of the label's text in the drawing
    const char* line;   // the text's line, before " X", " Y" or " Z"
  };
  const Case kCases[] = {
      {">G (", "Center of mass (earth frame)"},
      {">B (", "Center of buoyancy (earth frame)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const size_t at = svg.find(c.label);
    ASSERT_NE(std::string::npos, at);
    std::istringstream numbers(svg.substr(at + 4, svg.find(')', at) - at - 4));
    std::string number;
    for (const char* axis : {" X = ", " Y = ", " Z = "}) {
      ASSERT_TRUE(std::getline(numbers, number, ','));
      number.erase(0, number.find_first_not_of(' '));
      EXPECT_THAT(run.out, HasSubstr(std::string(c.line) + axis +
                                     as_text(number) + " meters\n"));
    }
  }
  const size_t water = svg.find(">Waterline z = ");
  ASSERT_NE(std::string::npos, water);
  const std::string z =
      svg.substr(water + 15, svg.find(' ', water + 15) - water - 15);
  EXPECT_THAT(run.out, HasSubstr("Waterline Z (earth frame) = " + as_text(z) +
                                 " meters\n"));
  EXPECT_THAT(svg, HasSubstr("Earth frame: the body frame turned about G"));
}

}  // namespace
}  // namespace tarvenholm
