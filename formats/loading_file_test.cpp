/*
 * Feeds JSON literals to ParseLoadingFile and checks both outcomes: the structures built from a
 * good text and the exact error raised for a bad one. The second argument is the file name that
 * error messages start with. The parsed result of the good text is then passed to
 * SelectConditions, whose own refusal quotes the same name, so the name has to travel with the
 * parsed data. Whole messages are compared, so rewording one in the parser means changing it here
 * too.
 */
#include "formats/loading_file.h"

#include <gtest/gtest.h>

#include <string>

#include "base/error.h"

namespace tarvenholm {
namespace {

// The first condition has only a name, to exercise defaults. The second covers both ways to give a
// tank's shape, component and mesh, and two of the ways to give its filling.
constexpr char kFile[] = R"({
  "format_version": 1,
  "conditions": [
    {"name": "Lightship"},
    {"name": "Full load", "free_surface": "correction",
     "weights": [{"name": "Crew", "mass_kg": 300, "center_m": [1, 0, 2]}],
     "tanks": [
       {"name": "Water", "component": "WaterTank-1", "density_kg_m3": 1000,
        "fill_fraction": 0.5},
       {"name": "Fuel", "mesh": "fuel.stl", "density_kg_m3": 850,
        "sounding_m": 0.2}]}],
  "downflooding_points": [{"name": "Vent", "point_m": [0, 1.2, 1.5]}]
})";

TEST(LoadingFileTest, ReadsConditionsWeightsTanksAndPoints) {
  const LoadingFile file = ParseLoadingFile(kFile, "boat.loading.json");
  // The size checks that guard indexing are ASSERTs, which end the test before a missing element
  // is accessed.
  ASSERT_EQ(2u, file.conditions.size());
  // "Lightship" gives no free_surface, so this is the default value.
  EXPECT_EQ("exact", file.conditions[0].free_surface);
  const LoadingCondition& full = file.conditions[1];
  EXPECT_EQ("correction", full.free_surface);
  ASSERT_EQ(1u, full.weights.size());
  EXPECT_EQ(300, full.weights[0].mass_kg);
  EXPECT_EQ(2, full.weights[0].center_m.Z);
  ASSERT_EQ(2u, full.tanks.size());
  EXPECT_EQ("WaterTank-1", full.tanks[0].component);
  EXPECT_EQ(LoadingTank::Fill::kFraction, full.tanks[0].fill);
  EXPECT_EQ("fuel.stl", full.tanks[1].mesh);
  EXPECT_EQ(LoadingTank::Fill::kSounding, full.tanks[1].fill);
  // The comparison is exact: sounding_m must be stored unscaled, as the same double as the literal
  // 0.2.
  EXPECT_EQ(0.2, full.tanks[1].fill_value);
  ASSERT_EQ(1u, file.downflooding_points.size());
  EXPECT_EQ(1.5, file.downflooding_points[0].point_m.Z);

  // Without a name, both conditions are selected.
  EXPECT_EQ(2u, SelectConditions(file, std::nullopt).size());
  EXPECT_EQ("Full load", SelectConditions(file, "Full load")[0]->name);
  try {
    SelectConditions(file, "Arrival");
    // Reached only when nothing was thrown; an unknown name must raise an error, not give an empty
    // selection.
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(
        "boat.loading.json has no condition 'Arrival'; it has 'Lightship', "
        "'Full load'.",
        std::string(e.what()));
  }
}

TEST(LoadingFileTest, RefusesBadInputNamingThePlace) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Places are JSON pointers with indices from 0, so a repeated "A" is reported at its second use,
  // /conditions/1/name. Only the last row gives a format_version; the others expect a different
  // complaint, so its absence must not be reported first.
  const Case kCases[] = {
      {R"({"conditions": []})",
       "at /conditions: there must be at least one "
       "condition."},
      {R"({"conditions": [{"name": "A"}, {"name": "A"}]})",
       "at /conditions/1/name: the condition name is given twice."},
      {R"({"conditions": [{"name": "A", "ballast": 1}]})",
       "at /conditions/0/ballast: unknown field."},
      {R"({"conditions": [{"name": "A", "free_surface": "approx"}]})",
       "at /conditions/0/free_surface: expected \"exact\" or "
       "\"correction\"."},
      {R"({"conditions": [{"name": "A", "weights": [{"name": "W",
          "mass_kg": -1, "center_m": [0, 0, 0]}]}]})",
       "at /conditions/0/weights/0/mass_kg: expected a number of at least "
       "0."},
      {R"({"conditions": [{"name": "A", "weights": [{"name": "W",
          "mass_kg": 1, "center_m": [0, 0]}]}]})",
       "at /conditions/0/weights/0/center_m: expected three coordinates "
       "[x, y, z]."},
      {R"({"conditions": [{"name": "A", "tanks": [{"name": "T",
          "density_kg_m3": 1000, "fill_fraction": 0.5}]}]})",
       "at /conditions/0/tanks/0: a tank needs either \"component\" or "
       "\"mesh\"."},
      {R"({"conditions": [{"name": "A", "tanks": [{"name": "T",
          "component": "C", "density_kg_m3": 1000, "fill_fraction": 0.5,
          "fill_mass_kg": 3}]}]})",
       "at /conditions/0/tanks/0: a tank needs exactly one of "
       "\"fill_fraction\", \"fill_volume_m3\", \"fill_mass_kg\" and "
       "\"sounding_m\"."},
      {R"({"conditions": [{"name": "A", "tanks": [{"name": "T",
          "component": "C", "density_kg_m3": 1000, "fill_fraction": 1.5}]}]})",
       "at /conditions/0/tanks/0/fill_fraction: a fraction is at most 1."},
      {R"({"conditions": [{"name": "A", "tanks": [{"name": "T",
          "component": "C", "density_kg_m3": 0, "fill_fraction": 1}]}]})",
       "at /conditions/0/tanks/0/density_kg_m3: expected a number above 0."},
      {R"({"format_version": 2, "conditions": [{"name": "A"}]})",
       "at /format_version: this program reads version 1."},
  };
  for (const Case& c : kCases) {
    // Adds the JSON text to a failure's output, since the rows share the same assertions.
    SCOPED_TRACE(c.text);
    try {
      ParseLoadingFile(c.text, "l.json");
      // Leaves the whole test, so the rows after an accepted bad input are not run.
      FAIL();
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_EQ(std::string("l.json: ") + c.message, std::string(e.what()));
    }
  }
}

}  // namespace
}  // namespace tarvenholm
