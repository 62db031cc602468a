// Runs `tarvenholm float` and `tarvenholm stability` with a loading file
// over a box barge whose tank is one of its components: the condition's
// mass and buoyancy, its section in each format, several conditions, and
// the mistakes a loading file or its options can hold.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/testing/program_files.h"
#include "cli/testing/program_test.h"

namespace tarvenholm {
namespace {

using Json = nlohmann::json;

// The box (10 × 4 × 2 m, density 200) with a tank component of 4 × 2 × 0.8
// m inside it, also at density 200 (1280 kg as a solid), half full of
// 3200 kg of fresh water in condition "Loaded".
constexpr char kBarge[] = R"({"title": "Barge", "density": 200,
  "root": {"name": "Barge", "components": [
    {"name": "Hull-1", "body": {"mesh": "box.stl", "units": "m"}},
    {"name": "Tank-1", "body": {"mesh": "tank.stl", "units": "m"}}]}})";

// The tank holds 4 × 2 × 0.8 = 6.4 m³; half of that at 1000 kg/m³ is 3200 kg of water. "Lightship"
// has no loads and stands first, which the order check of the text output relies on.
constexpr char kLoading[] = R"({"conditions": [
  {"name": "Lightship"},
  {"name": "Loaded",
   "weights": [{"name": "Cargo", "mass_kg": 2000, "center_m": [5, 0, 1.5]}],
   "tanks": [{"name": "Water", "component": "Tank-1",
              "density_kg_m3": 1000, "fill_fraction": 0.5}]}],
  "downflooding_points": [{"name": "Vent", "point_m": [5, 2, 1.6]}]})";

// Writes the same four files before each test, so a test adds only the file it varies.
class LoadingCommandTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Write("box.stl", BoxStl(10, 4, 2));
    // The tank spans z = 0.1 to 0.9, so half full its water reaches z = 0.5 and has its centre at
    // 0.3.
    Write("tank.stl", BoxStlBetween({3, -1, 0.1}, {7, 1, 0.9}));
    Write("barge.json", kBarge);
    Write("loading.json", kLoading);
  }
};

// As a solid the tank would add 1280 kg to the hull's 16000 kg. The condition must drop that and
// count the contents instead: 16000 + 3200 + 2000 = 21200 kg.
TEST_F(LoadingCommandTest, TankComponentLeavesTheLightship) {
  const ProgramRun run =
      Run({"float", "barge.json", "--loading", "loading.json", "--condition",
           "Loaded", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  const Json doc = Json::parse(run.out);
  const double hull = 200 * 10 * 4 * 2;
  EXPECT_NEAR(hull + 3200 + 2000, doc["mass_kg"].get<double>(), 1e-6);
  EXPECT_NEAR(hull + 3200 + 2000, doc["displacement_kg"].get<double>(), 1e-6);
  const Json& c = doc["condition"];
  EXPECT_EQ("Loaded", c["name"]);
  EXPECT_EQ("exact", c["free_surface"]);
  EXPECT_NEAR(hull, c["lightship_mass_kg"].get<double>(), 1e-6);
  EXPECT_NEAR(5200, c["deadweight_kg"].get<double>(), 1e-9);
  // Density times the water surface's second moment, length × width³ / 12, over the total mass:
  // 1000 × 4 × 8 / 12 / 21200, about 0.126 m.
  EXPECT_NEAR(1000 * 4 * 8 / 12.0 / (hull + 5200),
              c["free_surface_correction_m"].get<double>(), 1e-12);
  // Checks the output against itself, so no metacentric height has to be worked out by hand.
  EXPECT_NEAR(doc["gm_transverse_m"].get<double>() -
                  c["free_surface_correction_m"].get<double>(),
              c["gm_transverse_corrected_m"].get<double>(), 1e-12);
  // ASSERT stops the test here if the list is short, before loads[1] is read.
  ASSERT_EQ(2u, c["loads"].size());
  EXPECT_EQ("tank", c["loads"][1]["kind"]);
  EXPECT_NEAR(0.3, c["loads"][1]["z_m"].get<double>(), 1e-12);
}

TEST_F(LoadingCommandTest, TextRunsEveryConditionInTurn) {
  const ProgramRun run = Run({"stability", "barge.json", "--heel", "0:60:10",
                              "--loading", "loading.json"});
  ASSERT_EQ(0, run.status) << run.err;
  const size_t light = run.out.find("Condition = Lightship");
  const size_t loaded = run.out.find("Condition = Loaded");
  // npos is the largest size_t, so a missing "Loaded" would otherwise pass the order check below.
  ASSERT_NE(std::string::npos, light);
  ASSERT_NE(std::string::npos, loaded);
  EXPECT_LT(light, loaded);
  EXPECT_NE(std::string::npos,
            run.out.find("Downflooding point starboard = Vent"));
}

// Status 2 goes with a wrong use of the options, 1 with names that the loading file or the
// assembly does not have.
TEST_F(LoadingCommandTest, MistakesAreNamed) {
  Write("bad.json", R"({"conditions": [{"name": "A", "tanks": [
    {"name": "T", "component": "Keel-1", "density_kg_m3": 1000,
     "fill_fraction": 0.5}]}]})");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  // The UsageError texts end in a full stop where they are thrown; the lines expected here have ";
  // try ..." in its place.
  const Case kCases[] = {
      {{"float", "barge.json", "--loading", "loading.json", "--format", "json"},
       2,
       "tarvenholm: The loading file has 2 conditions and --format json "
       "writes one: name it with --condition; try 'tarvenholm float "
       "--help'\n"},
      {{"stability", "barge.json", "--condition", "Loaded"},
       2,
       "tarvenholm: --condition needs a loading file (--loading); try "
       "'tarvenholm stability --help'\n"},
      {{"float", "barge.json", "--loading", "loading.json", "--condition",
        "Arrival"},
       1,
       "tarvenholm: loading.json has no condition 'Arrival'; it has "
       "'Lightship', 'Loaded'.\n"},
      {{"float", "barge.json", "--loading", "bad.json"},
       1,
       "tarvenholm: Tank 'T' in condition 'A': the assembly has no measured "
       "component 'Keel-1'.\n"},
  };
  for (const Case& c : kCases) {
    // The last argument differs in each case, so it is enough to tell which one failed.
    SCOPED_TRACE(c.args.back());
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.err, run.err);
    EXPECT_EQ("", run.out);
  }
}

}  // namespace
}  // namespace tarvenholm
