/*
 * Pins the unit tables to exact double values, so a change of even the last bit in a factor fails,
 * and ties each name to its unit index.
 */
#include "report/unit_tables.h"

#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

TEST(UnitTablesTest, FactorsAreBuiltAsComputed) {
  const UnitTables units = BuildUnitTables();
  ASSERT_EQ(9u, units.UnitFactors.size());
  // Multiplied left to right below, as BuildUnitTables does it; another order could round
  // differently and break the exact comparison.
  const double inch = 1000.0 / 25.4;
  const double expected[9] = {
      inch,  1000.0, 1.0, 2.20462159563119, 1000.0, 1.0, inch * inch * inch,
      1.0e9, 1.0};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i], units.UnitFactors[i]);
  }
  EXPECT_EQ(39.37007874015748, units.UnitFactors[0]);
  EXPECT_EQ(61023.74409473229, units.UnitFactors[6]);
  // The pound factor is the product's own constant, not 1 / 0.45359237.
  EXPECT_NE(1.0 / 0.45359237, units.UnitFactors[3]);
  // One inch, 0.0254 m, must come out as exactly 1 despite the rounding in both numbers.
  EXPECT_EQ(1.0, 0.0254 * units.UnitFactors[0]);
}

TEST(UnitTablesTest, NamesFollowTheUnitIndex) {
  const UnitTables units = BuildUnitTables();
  EXPECT_EQ((std::vector<std::string>{"pounds", "grams", "kilograms"}),
            units.MassUnitNames);
  EXPECT_EQ((std::vector<std::string>{"cubic inches", "cubic millimeters",
                                      "cubic meters"}),
            units.VolumeUnitNames);
  EXPECT_STREQ("inches", kLengthUnitNames[0]);
  EXPECT_STREQ("millimeters", kLengthUnitNames[1]);
  EXPECT_STREQ("meters", kLengthUnitNames[2]);
}

}  // namespace
}  // namespace tarvenholm
