// Runs `tarvenholm hydrostatics` on a box barge whose every figure has a
// closed form, on the built-in sample yacht against `float` at a given
// draft, and with the ranges, units, formats and outputs a user gives.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

constexpr double kRho = 1025;
constexpr double kL = 10, kB = 4, kH = 2.75;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  for (std::string cell; in >> cell;) cells.push_back(cell);
  return cells;
}

class HydrostaticsCommandTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Write("barge.stl", BoxStl(kL, kB, kH));
  }
  Json RunJson(std::vector<std::string> args) {
    args.insert(args.begin(), "hydrostatics");
    args.push_back("--format");
    args.push_back("json");
    const ProgramRun run = Run(args);
    EXPECT_EQ(0, run.status) << run.err;
    return run.status == 0 ? Json::parse(run.out) : Json::object();
  }
};

// Each draft of the box barge gives the closed forms; drafts on the bottom
// and above the deck have no waterplane, so its figures are null there.
TEST_F(HydrostaticsCommandTest, BoxBargeRowsMatchClosedForms) {
  const Json doc = RunJson({"barge.stl", "--drafts", "0:3.5:0.5"});
  ASSERT_EQ(8u, doc["rows"].size());
  EXPECT_EQ(0, doc["keel_z_m"].get<double>());
  EXPECT_TRUE(doc["mct_from_bm_longitudinal"].get<bool>());
  const char* const kWaterplaneKeys[] = {"lcf_m",
                                         "waterplane_area_m2",
                                         "bm_transverse_m",
                                         "bm_longitudinal_m",
                                         "km_transverse_m",
                                         "km_longitudinal_m",
                                         "tpc_t_per_cm",
                                         "mct_1cm_t_m_per_cm",
                                         "lwl_m",
                                         "bwl_m",
                                         "midship_area_m2",
                                         "cb",
                                         "cp",
                                         "cm",
                                         "cw",
                                         "tcf_m",
                                         "waterplane_it_m4",
                                         "waterplane_il_m4"};
  for (const Json& row : doc["rows"]) {
    const double t = row["draft_m"].get<double>();
    SCOPED_TRACE(t);
    if (t == 0 || t > kH) {
      for (const char* key : kWaterplaneKeys)
        EXPECT_TRUE(row[key].is_null()) << key;
      const double depth = std::min(t, kH);
      EXPECT_NEAR(kL * kB * depth, row["volume_m3"].get<double>(), 1e-9);
      continue;
    }
    struct Figure {
      const char* key;
      double value;
    };
    const Figure kFigures[] = {
        {"volume_m3", kL * kB * t},
        {"displacement_kg", kRho * kL * kB * t},
        {"lcb_m", kL / 2},
        {"kb_m", t / 2},
        {"lcf_m", kL / 2},
        {"waterplane_area_m2", kL * kB},
        {"bm_transverse_m", kB * kB / (12 * t)},
        {"bm_longitudinal_m", kL * kL / (12 * t)},
        {"km_transverse_m", t / 2 + kB * kB / (12 * t)},
        {"km_longitudinal_m", t / 2 + kL * kL / (12 * t)},
        {"tpc_t_per_cm", kRho / 1000 * kL * kB / 100},
        {"mct_1cm_t_m_per_cm",
         kRho * kL * kB * t / 1000 * (kL * kL / (12 * t)) / (100 * kL)},
        {"lwl_m", kL},
        {"bwl_m", kB},
        {"midship_area_m2", kB * t},
        {"wetted_area_m2", kL * kB + 2 * (kL + kB) * t},
        {"cb", 1},
        {"cp", 1},
        {"cm", 1},
        {"cw", 1},
        {"waterplane_it_m4", kL * kB * kB * kB / 12},
        {"waterplane_il_m4", kB * kL * kL * kL / 12},
        {"waterplane_z_m", t},
    };
    for (const Figure& f : kFigures) {
      ASSERT_TRUE(row[f.key].is_number()) << f.key;
      EXPECT_NEAR(f.value, row[f.key].get<double>(),
                  1e-12 * std::max(1.0, std::abs(f.value)))
          << f.key;
    }
  }
}

// The inch set: lengths in inches, the displacement in pounds, immersion in
// pounds per inch and the trim moment in inch-pounds per inch of trim, each
// column headed by its unit; the drafts are given in inches too.
TEST_F(HydrostaticsCommandTest, TextInTheInchSet) {
  const ProgramRun run = Run({"hydrostatics", "barge.stl", "--drafts",
                              "20:40:20", "--units", "in", "--decimals", "3"});
  ASSERT_EQ(0, run.status) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(9u, lines.size()) << run.out;
  EXPECT_EQ("Hydrostatics of barge, floating level, in water of 1025.0 kg/m^3.",
            lines[0]);
  EXPECT_EQ(
      "Drafts, KB and KM from the keel, the lowest point (z = .000 in); LCB "
      "and LCF along x from the origin.",
      lines[1]);
  EXPECT_EQ(
      "No centre of mass belongs to a draft: MTI takes BM longitudinal for GM "
      "longitudinal, and there is no GM.",
      lines[2]);
  const std::vector<std::string> names = {
      "Draft", "Displ", "Volume", "LCB", "KB",  "LCF", "WPA",
      "BMT",   "BML",   "KMT",    "KML", "PPI", "MTI", "LWL",
      "BWL",   "AM",    "WSA",    "Cb",  "Cp",  "Cm",  "Cw"};
  EXPECT_EQ(names, Cells(lines[5]));
  const std::vector<std::string> units = {
      "(in)",       "(lb)", "(in^3)", "(in)",   "(in)",  "(in)",
      "(in^2)",     "(in)", "(in)",   "(in)",   "(in)",  "(lb/in)",
      "(in-lb/in)", "(in)", "(in)",   "(in^2)", "(in^2)"};
  EXPECT_EQ(units, Cells(lines[6]));

  // The report's own pound.
  const double in = 0.0254, lb = 1 / 2.20462159563119;
  const std::vector<std::string> row = Cells(lines[8]);
  ASSERT_EQ(names.size(), row.size());
  const double t = 40 * in;
  struct Cell {
    size_t column;
    double value;
  };
  const Cell kCells[] = {
      {0, 40},
      {1, kRho * kL * kB * t / lb},
      {2, kL * kB * t / (in * in * in)},
      {4, 20},
      {6, kL * kB / (in * in)},
      {7, kB * kB / (12 * t) / in},
      {11, kRho * kL * kB * in / lb},
      {12, kRho * kB * kL * kL / 12 / lb},
      {13, kL / in},
      {15, kB * t / (in * in)},
      {17, 1},
  };
  for (const Cell& c : kCells) {
    SCOPED_TRACE(names[c.column]);
    EXPECT_NEAR(c.value, std::stod(row[c.column]), 0.0005 + 1e-12 * c.value);
  }
}

// CSV: a header of SI names, one line a draft, absent figures as empty
// fields; the note names the drafts without a waterplane.
TEST_F(HydrostaticsCommandTest, CsvAndTheNoWaterplaneNote) {
  const ProgramRun run = Run({"hydrostatics", "barge.stl", "--drafts",
                              "0:3.5:0.5", "--format", "csv"});
  ASSERT_EQ(0, run.status) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(9u, lines.size());
  EXPECT_EQ(
      "draft_m,displacement_kg,volume_m3,lcb_m,kb_m,lcf_m,waterplane_area_m2,"
      "bm_transverse_m,bm_longitudinal_m,km_transverse_m,km_longitudinal_m,"
      "tpc_t_per_cm,mct_1cm_from_bml_t_m_per_cm,lwl_m,bwl_m,midship_area_m2,"
      "wetted_area_m2,cb,cp,cm,cw",
      lines[0]);
  // The bottom, a draft of 1 and above the deck; an empty field is an
  // absent figure.
  struct Line {
    size_t line;
    std::vector<std::optional<double>> fields;
  };
  const std::optional<double> none;
  const Line kLines[] = {
      {1, {0,    0,    0,    none, none, none, none, none, none, none, none,
           none, none, none, none, none, 0,    none, none, none, none}},
      {3, {1,
           41000,
           40,
           5,
           0.5,
           5,
           40,
           4.0 / 3,
           25.0 / 3,
           11.0 / 6,
           53.0 / 6,
           0.41,
           0.41 * 25 / 30,
           10,
           4,
           4,
           68,
           1,
           1,
           1,
           1}},
      {8, {3.5,  112750, 110,  5,    1.375, none, none, none, none, none, none,
           none, none,   none, none, none,  157,  none, none, none, none}},
  };
  for (const Line& l : kLines) {
    SCOPED_TRACE(lines[l.line]);
    std::vector<std::string> fields;
    std::stringstream in(lines[l.line] + ",");
    for (std::string field; std::getline(in, field, ',');)
      fields.push_back(field);
    ASSERT_EQ(l.fields.size(), fields.size());
    for (size_t k = 0; k < fields.size(); ++k) {
      if (!l.fields[k]) {
        EXPECT_EQ("", fields[k]) << k;
      } else {
        EXPECT_NEAR(*l.fields[k], std::stod(fields[k]),
                    1e-12 * std::max(1.0, *l.fields[k]))
            << k;
      }
    }
  }
  EXPECT_EQ(
      "tarvenholm: note: nothing crosses the waterplane at the drafts .0000, "
      "3.0000 and 3.5000 meters (the assembly lies wholly below or above "
      "it, or touches it only along an edge or a face): its waterplane "
      "figures are absent there.\n",
      run.err);
}

TEST_F(HydrostaticsCommandTest, BadRangesAreUsageErrors) {
  // No draft may lie beyond 100 times the box's diagonal, plus its far
  // corner's distance from the origin.
  const double reach =
      100 * std::sqrt(kL * kL + kB * kB + kH * kH) + std::max(kL, kH);
  char reach_text[32];
  std::snprintf(reach_text, sizeof reach_text, "%.6g", reach);
  const std::string too_far =
      std::string("--drafts lies too far from the geometry: at most ") +
      reach_text +
      " meters either way (100 times the diagonal of its box, beyond where "
      "it lies).";
  struct Case {
    std::string drafts;
    std::string message;
  };
  const Case kCases[] = {
      {"1:2",
       "--drafts needs FROM:TO:STEP, three numbers in the length unit "
       "of --units, not '1:2'."},
      {"a:2:1",
       "--drafts needs FROM:TO:STEP, three numbers in the length "
       "unit of --units, not 'a:2:1'."},
      {"1:2:0.5:1",
       "--drafts needs FROM:TO:STEP, three numbers in the length "
       "unit of --units, not '1:2:0.5:1'."},
      {"0:1:inf",
       "--drafts needs FROM:TO:STEP, three numbers in the length "
       "unit of --units, not '0:1:inf'."},
      {"0:1:0", "--drafts 0:1:0: the step must be positive."},
      {"0:1:-0.1", "--drafts 0:1:-0.1: the step must be positive."},
      {"2:1:0.1", "--drafts 2:1:0.1: FROM lies above TO."},
      {"0:1:0.0001", "--drafts 0:1:0.0001 makes more than 10000 rows."},
      {"1e300:1e300:1", too_far},
      {"-1e6:-1e6:1", too_far},
      {"0:2000:500", too_far},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.drafts);
    const ProgramRun run =
        Run({"hydrostatics", "barge.stl", "--drafts", c.drafts});
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("", run.out);
    // One line: the message, its full stop given up to the hint.
    const std::string message = c.message;
    EXPECT_EQ("tarvenholm: " + message.substr(0, message.size() - 1) +
                  "; try 'tarvenholm hydrostatics --help'\n",
              run.err);
  }
  // The most rows allowed, and one draft alone.
  EXPECT_EQ(
      10000u,
      RunJson({"barge.stl", "--drafts", "0:0.9999:0.0001"})["rows"].size());
  EXPECT_EQ(1u, RunJson({"barge.stl", "--drafts", "1:1:1"})["rows"].size());
  // Rows below the keel and far above the top are within reach.
  EXPECT_EQ(3u, RunJson({"barge.stl", "--drafts", "-1:99:50"})["rows"].size());
  const ProgramRun missing = Run({"hydrostatics", "barge.stl"});
  EXPECT_EQ(2, missing.status);
  EXPECT_THAT(missing.err, HasSubstr("--drafts is required"));
}

// At a held trim the box stays wall-sided: the plane turns about the
// middle of its length, where the draft is taken, and every figure has a
// closed form. The bow's side sets where B goes; a y-up model gives the
// same table; float at the same trim and draft cuts the same plane.
TEST_F(HydrostaticsCommandTest, HeldTrimOfABox) {
  const double deg = 3, theta = deg * std::acos(-1.0) / 180, d = 1;
  const double c = std::cos(theta), t = std::tan(theta);
  // The box with y up: x along, y from 0 to H up, z across.
  std::string y_up = BoxStl(kL, kB, kH);
  {
    // (x, y, z) -> (x, z, -y) keeps the winding: a rotation about x.
    std::string out;
    std::istringstream in(y_up);
    for (std::string line; std::getline(in, line);) {
      double x, y, z;
      if (std::sscanf(line.c_str(), " vertex %lf %lf %lf", &x, &y, &z) == 3) {
        char text[100];
        std::snprintf(text, sizeof text, "   vertex %.17g %.17g %.17g", x, z,
                      -y);
        line = text;
      }
      out += line + "\n";
    }
    y_up = out;
  }
  Write("y_up.stl", y_up);
  struct Case {
    std::vector<std::string> args;
    double lcb;
  };
  const double shift = kL * kL * t / (12 * d);
  const Case kCases[] = {
      {{"barge.stl"}, kL / 2 + shift},
      {{"barge.stl", "--forward", "+x"}, kL / 2 - shift},
      {{"y_up.stl", "--up", "+y"}, kL / 2 + shift},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.args.back());
    std::vector<std::string> args = k.args;
    for (const char* a : {"--drafts", "1:1:1", "--trim", "3"})
      args.push_back(a);
    const Json doc = RunJson(args);
    ASSERT_EQ(1u, doc["rows"].size());
    EXPECT_EQ(3, doc["trim_deg"].get<double>());
    EXPECT_NEAR(kL / 2, doc["draft_station_x_m"].get<double>(), 1e-12);
    const Json& row = doc["rows"][0];
    struct Figure {
      const char* key;
      double value;
    };
    const Figure kFigures[] = {
        {"volume_m3", kL * kB * d},
        {"lcb_m", k.lcb},
        {"lcf_m", kL / 2},
        {"waterplane_area_m2", kL * kB / c},
        {"lwl_m", kL / c},
        {"bwl_m", kB},
        {"midship_area_m2", kB * d / c},
        {"bm_transverse_m", kB * kB / (12 * d * c)},
        {"cb", c},
        {"cp", c * c},
        {"cm", 1 / c},
        {"cw", 1},
        {"wetted_area_m2", kL * kB + 2 * (kL + kB) * d},
    };
    for (const Figure& f : kFigures) {
      ASSERT_TRUE(row[f.key].is_number()) << f.key;
      EXPECT_NEAR(f.value, row[f.key].get<double>(), 1e-9) << f.key;
    }
  }

  // The homogeneous box has G at the middle of its length, where float
  // takes a given draft: the same plane, the same figures.
  const Json table = RunJson({"barge.stl", "--drafts", "1:1:1", "--trim", "3"});
  const ProgramRun run = Run({"float", "barge.stl", "--draft", "1", "--trim",
                              "3", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  const Json floating = Json::parse(run.out);
  const Json& row = table["rows"][0];
  EXPECT_NEAR(floating["submerged_volume_m3"].get<double>(),
              row["volume_m3"].get<double>(), 1e-9);
  EXPECT_NEAR(floating["center_of_buoyancy_m"][0].get<double>(),
              row["lcb_m"].get<double>(), 1e-9);
  EXPECT_NEAR(floating["waterplane_area_m2"].get<double>(),
              row["waterplane_area_m2"].get<double>(), 1e-9);
  EXPECT_NEAR(floating["kb_m"].get<double>(), row["kb_m"].get<double>(), 1e-9);
  EXPECT_NEAR(floating["bm_longitudinal_m"].get<double>(),
              row["bm_longitudinal_m"].get<double>(), 1e-9);

  const ProgramRun bad =
      Run({"hydrostatics", "barge.stl", "--drafts", "1:1:1", "--trim", "90.5"});
  EXPECT_EQ(2, bad.status);
  EXPECT_THAT(bad.err,
              HasSubstr("must be a number of degrees between -90 and 90, not "
                        "'90.5'"));
}

// A mirrored placement displaces the barge's true volume; a sheared one is
// refused, as float refuses it.
TEST_F(HydrostaticsCommandTest, MirroredAndShearedPlacements) {
  Write("mirrored.json", R"({"root": {"name": "Mirror",
    "components": [{"name": "Barge-1",
      "transform": [1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 1],
      "body": {"mesh": "barge.stl"}}]}})");
  const Json mirrored = RunJson({"mirrored.json", "--drafts", "1:1:1"});
  ASSERT_EQ(1u, mirrored["rows"].size());
  EXPECT_NEAR(kL * kB, mirrored["rows"][0]["volume_m3"].get<double>(), 1e-12);
  EXPECT_NEAR(kB * kB / 12,
              mirrored["rows"][0]["bm_transverse_m"].get<double>(), 1e-12);

  Write("sheared.json", R"({"root": {"name": "Sheared", "components": [
    {"name": "Barge-1", "transform": [1, 0.5, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],
     "body": {"mesh": "barge.stl"}}]}})");
  const ProgramRun sheared =
      Run({"hydrostatics", "sheared.json", "--drafts", "1:1:1"});
  EXPECT_EQ(1, sheared.status);
  EXPECT_EQ("", sheared.out);
  EXPECT_EQ(
      "tarvenholm: sheared.json: component \"Barge-1\" is placed with a "
      "rotation that is not orthogonal (it stretches or shears the "
      "geometry); hydrostatics needs rigid placements, since the measured "
      "volume is not changed with the geometry.\n",
      sheared.err);
}

// The table agrees with `float` at a given draft on the sample yacht, whose
// fin keel, rudder and mast make it far from a box.
TEST_F(HydrostaticsCommandTest, SampleYachtAgreesWithFloatAtADraft) {
  const Json table = RunJson({"--drafts", "1.6:2.4:0.4"});
  ASSERT_EQ(3u, table["rows"].size());
  const Json& row = table["rows"][1];
  const ProgramRun run = Run({"float", "--draft", "2.0", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  const Json floating = Json::parse(run.out);
  struct Pair {
    const char* table;
    const char* floating;
  };
  const Pair kPairs[] = {
      {"volume_m3", "submerged_volume_m3"},
      {"displacement_kg", "displacement_kg"},
      {"kb_m", "kb_m"},
      {"waterplane_area_m2", "waterplane_area_m2"},
      {"bm_transverse_m", "bm_transverse_m"},
      {"bm_longitudinal_m", "bm_longitudinal_m"},
      {"waterplane_z_m", "waterplane_z_m"},
  };
  for (const Pair& p : kPairs) {
    const double expected = floating[p.floating].get<double>();
    EXPECT_NEAR(expected, row[p.table].get<double>(),
                1e-9 * std::max(1.0, std::abs(expected)))
        << p.table;
  }
  EXPECT_NEAR(floating["center_of_buoyancy_m"][0].get<double>(),
              row["lcb_m"].get<double>(), 1e-9);
  EXPECT_NEAR(floating["center_of_flotation_m"][0].get<double>(),
              row["lcf_m"].get<double>(), 1e-9);

  // Every body of the sample has geometry: only drafts above the masthead
  // have no waterplane.
  const ProgramRun sample = Run({"hydrostatics", "--drafts", "1:17:8"});
  ASSERT_EQ(0, sample.status) << sample.err;
  EXPECT_EQ(
      "tarvenholm: note: nothing crosses the waterplane at the draft 17.0000 "
      "meters (the assembly lies wholly below or above it, or touches it "
      "only along an edge or a face): its waterplane figures are absent "
      "there.\n",
      sample.err);
}

// Bodies without geometry: the notes say at which drafts each counts as
// submerged; above the barge's top there is no waterplane.
TEST_F(HydrostaticsCommandTest, NotesOnPointBodies) {
  Write("points.json", R"({"root": {"name": "Barge", "components": [
    {"name": "Hull-1", "body": {"mesh": "barge.stl"}},
    {"name": "Tank-1", "body": {"centroid": [5, 0, 1.25], "volume": 0.5}},
    {"name": "Lamp-1", "body": {"centroid": [5, 0, 4], "volume": 0.01}}]}})");
  const ProgramRun notes =
      Run({"hydrostatics", "points.json", "--drafts", "1:3:0.5"});
  ASSERT_EQ(0, notes.status) << notes.err;
  EXPECT_EQ(
      "tarvenholm: note: nothing crosses the waterplane at the draft 3.0000 "
      "meters (the assembly lies wholly below or above it, or touches it "
      "only along an edge or a face): its waterplane figures are absent "
      "there.\n"
      "tarvenholm: note: Tank-1 has no geometry to cut at the waterplane: "
      "its whole volume counts as submerged at the drafts above 1.2500 "
      "meters, where its centroid lies, and as dry below.\n"
      "tarvenholm: note: Lamp-1 has no geometry to cut at the waterplane: "
      "its centroid lies on or above the water at every draft, so it counts "
      "as dry.\n",
      notes.err);
}

// The curves of form render; a drawing that cannot be written fails the
// run with nothing on standard output, and so does a full disk.
TEST_F(HydrostaticsCommandTest, CurvesOfFormAndFailedWrites) {
  const ProgramRun run = Run(
      {"hydrostatics", "barge.stl", "--drafts", "0:3:0.25", "--svg", "c.svg"});
  ASSERT_EQ(0, run.status) << run.err;
  const std::string svg = Slurp(folder_ / "c.svg");
  EXPECT_THAT(svg, HasSubstr(">Displacement (kg)<"));
  EXPECT_THAT(svg, HasSubstr(">MCT 1cm (from BML) (t-m/cm)<"));
  EXPECT_THAT(svg, HasSubstr("<g id=\"curve-19\">"));
  // The barge's lines: 11 stations, waterlines every fifth of the deepest
  // draft to its deck, two buttocks a side.
  EXPECT_THAT(svg, HasSubstr("11 stations"));
  EXPECT_THAT(svg, HasSubstr("4 buttocks"));
  EXPECT_THAT(svg, HasSubstr("<g id=\"lines-body-plan\">"));
  EXPECT_FALSE(fs::exists(folder_ / "c.svg.writing"));
  const std::string render = "cd '" + folder_.string() +
                             "' && xmllint --noout c.svg && rsvg-convert -o "
                             "c.png c.svg";
  EXPECT_EQ(0, std::system(render.c_str()));
  EXPECT_GT(fs::file_size(folder_ / "c.png"), 1000u);

  const ProgramRun missing = Run(
      {"hydrostatics", "barge.stl", "--drafts", "1:2:1", "--svg", "no/c.svg"});
  EXPECT_EQ(1, missing.status);
  EXPECT_EQ("", missing.out);
  EXPECT_EQ(
      "tarvenholm: no/c.svg: cannot write the drawing: cannot create a file "
      "in no: No such file or "
      "directory.\n",
      missing.err);

  const std::string full = "cd '" + folder_.string() + "' && HOME=home '" +
                           TARVENHOLM_PROGRAM +
                           "' hydrostatics barge.stl --drafts 1:2:1 "
                           ">/dev/full 2>err.txt";
  const int status = std::system(full.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ("tarvenholm: cannot write the output: No space left on device.\n",
            Slurp(folder_ / "err.txt"));
}

}  // namespace
}  // namespace tarvenholm
