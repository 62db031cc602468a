/*
 * Checks that the display unit sets agree exactly with the report's tables, and how each function
 * treats input outside them: an unknown word falls back to metres, while an index out of range
 * raises an error.
 */
#include "report/units.h"

#include "base/error.h"
#include "gtest/gtest.h"
#include "report/unit_tables.h"

namespace tarvenholm {
namespace {

// Every output converts with the report's own factors and names.
TEST(UnitsTest, UnitSetsAreTheReportTables) {
  const UnitTables tables = BuildUnitTables();
  for (int16_t u = 0; u < 3; ++u) {
    SCOPED_TRACE(u);
    const DisplayUnits units = DisplayUnitsOf(u);
    EXPECT_EQ(tables.UnitFactors[u], units.length);
    EXPECT_EQ(tables.UnitFactors[u] * tables.UnitFactors[u], units.area);
    EXPECT_EQ(tables.UnitFactors[3 + u], units.mass);
    EXPECT_EQ(tables.UnitFactors[6 + u], units.volume);
    EXPECT_EQ(kLengthUnitNames[u], units.length_name);
    EXPECT_EQ(tables.MassUnitNames[u], units.mass_name);
    EXPECT_EQ(tables.VolumeUnitNames[u], units.volume_name);
    EXPECT_EQ(kUnitWords[u], units.word);
    // The way back from word to index must land on the same set; for "m" the fallback would give 2
    // as well.
    EXPECT_EQ(u, UnitIndexOfWord(units.word));
  }
  EXPECT_EQ("square inches", DisplayUnitsOf(0).area_name);
  EXPECT_EQ("square millimeters", DisplayUnitsOf(1).area_name);
  EXPECT_EQ("square meters", DisplayUnitsOf(2).area_name);
}

TEST(UnitsTest, AnyOtherWordIsMetres) {
  EXPECT_EQ(2, UnitIndexOfWord("ft"));
  EXPECT_EQ(2, UnitIndexOfWord(""));
}

TEST(UnitsTest, AnIndexOutsideTheSetsIsASubscriptError) {
  // The nearest values on either side of the valid 0 to 2.
  for (int16_t u : {-1, 3}) {
    try {
      DisplayUnitsOf(u);
      ADD_FAILURE() << u;
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kSubscript, e.kind());
    }
  }
}

}  // namespace
}  // namespace tarvenholm
