/*
 * Checks the report text character by character, from the totals to the finished lines. The
 * helpers build small SI totals and matching inputs, and FullReport chains the writers in the
 * order they need: WriteMassReport makes the first block, which WriteVolumeReport then takes as
 * text to extend. Further tests cover number formatting, the order in which out-of-range indexes
 * are caught, and overflow, with failures expected as Error exceptions.
 */
#include "report/report_writer.h"

#include <string>

#include "base/error.h"
#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

// One kilogram in a litre keeps expected values easy to derive: the displacement is 0.001 x 1025 =
// 1.025 kg, taken from the volume and not from the mass.
CalcTotals ExampleTotals() {
  CalcTotals totals;
  totals.TotalMass = 1.0;
  totals.TotalVolume = 0.001;
  totals.MassCenter = {0.1, 0.2, 0.3};
  totals.VolumeCenter = {0.1, 0.2, 0.3};
  return totals;
}

// Sets both unit indexes and the shown name to one unit set. `units` must be 0 to 2, since it
// indexes kLengthUnitNames without a check.
ReportInputs Inputs(int16_t units, int16_t decimals) {
  ReportInputs inputs;
  inputs.UnitsIndex = units;
  inputs.DecimalPlaces = decimals;
  inputs.SelectedUnitIndex = units;
  inputs.ShownUnitText = kLengthUnitNames[units];
  return inputs;
}

std::string FullReport(const CalcTotals& totals, const ReportInputs& inputs) {
  const UnitTables units = BuildUnitTables();
  return WriteVolumeReport(WriteMassReport(totals, units, inputs), totals,
                           units, inputs);
}

TEST(ReportWriterTest, MillimetreReportIsExact) {
  const UnitTables units = BuildUnitTables();
  const ReportInputs inputs = Inputs(1, 2);
  const std::string mass = WriteMassReport(ExampleTotals(), units, inputs);
  const std::string full =
      WriteVolumeReport(mass, ExampleTotals(), units, inputs);
  EXPECT_EQ(
      "Mass = 1000.00 grams\r\n"
      "\r\n"
      "Volume = 1000000.00 cubic millimeters\r\n"
      "\r\n"
      "Displacement = 1025.00 grams in Sea Water\r\n"
      "\r\n"
      "Center of mass: ( millimeters )\r\n"
      "\tX = 100.00\r\n"
      "\tY = 200.00\r\n"
      "\tZ = 300.00\r\n"
      "\r\n"
      "Center of volume: ( millimeters )\r\n"
      "\tX = 100.00\r\n"
      "\tY = 200.00\r\n"
      "\tZ = 300.00",
      full);
  // The difference of 76 characters is the volume block with the two line breaks before it; the
  // mass report itself ends without one.
  EXPECT_EQ(180u, mass.size());
  EXPECT_EQ(256u, full.size());
  EXPECT_EQ(mass, full.substr(0, 180));
}

TEST(ReportWriterTest, InchAndMetreReports) {
  struct Case {
    int16_t units;
    int16_t decimals;
    const char* text;
  };
  // A value is rounded to the decimal count, and a zero before the separator is dropped while the
  // separator stays: at zero decimals 1.025 prints as "1." and 0.1 as ".".
  const Case kCases[] = {
      {0, 4,
       "Mass = 2.2046 pounds\r\n\r\n"
       "Volume = 61.0237 cubic inches\r\n\r\n"
       "Displacement = 2.2597 pounds in Sea Water\r\n\r\n"
       "Center of mass: ( inches )\r\n"
       "\tX = 3.9370\r\n\tY = 7.8740\r\n\tZ = 11.8110\r\n\r\n"
       "Center of volume: ( inches )\r\n"
       "\tX = 3.9370\r\n\tY = 7.8740\r\n\tZ = 11.8110"},
      {2, 3,
       "Mass = 1.000 kilograms\r\n\r\n"
       "Volume = .001 cubic meters\r\n\r\n"
       "Displacement = 1.025 kilograms in Sea Water\r\n\r\n"
       "Center of mass: ( meters )\r\n"
       "\tX = .100\r\n\tY = .200\r\n\tZ = .300\r\n\r\n"
       "Center of volume: ( meters )\r\n"
       "\tX = .100\r\n\tY = .200\r\n\tZ = .300"},
      {2, 0,
       "Mass = 1. kilograms\r\n\r\n"
       "Volume = . cubic meters\r\n\r\n"
       "Displacement = 1. kilograms in Sea Water\r\n\r\n"
       "Center of mass: ( meters )\r\n"
       "\tX = .\r\n\tY = .\r\n\tZ = .\r\n\r\n"
       "Center of volume: ( meters )\r\n"
       "\tX = .\r\n\tY = .\r\n\tZ = ."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.units * 10 + c.decimals);
    EXPECT_EQ(c.text, FullReport(ExampleTotals(), Inputs(c.units, c.decimals)));
  }
}

TEST(ReportWriterTest, ValuesConvertAndFormatPerLine) {
  CalcTotals totals;
  totals.TotalMass = 1.0;
  totals.TotalVolume = 0.5;
  // A negative, a zero and one inch: times 1000 they print as -250,00, then ,00 without a leading
  // zero, then 25,40. VolumeCenter differs, so a mass report that read it would not match.
  totals.MassCenter = {-0.25, 0, 0.0254};
  totals.VolumeCenter = {1, 2, 3};
  ReportInputs inputs = Inputs(1, 2);
  inputs.DecimalSeparator = ",";
  EXPECT_EQ(
      "Mass = 1000,00 grams\r\n\r\n"
      "Volume = 500000000,00 cubic millimeters\r\n\r\n"
      "Displacement = 512500,00 grams in Sea Water\r\n\r\n"
      "Center of mass: ( millimeters )\r\n"
      "\tX = -250,00\r\n\tY = ,00\r\n\tZ = 25,40",
      WriteMassReport(totals, BuildUnitTables(), inputs));

  // The pound factor shows at six places; the exact factor would give
  // 2.204623. The shown text heads the centres whatever it says.
  ReportInputs pounds = Inputs(0, 6);
  // Only the heading changes; the coordinates still use the factor of UnitsIndex, so -0.25 x
  // 39.3700787 prints as -9.842520.
  pounds.ShownUnitText = "any text";
  const std::string report = WriteMassReport(totals, BuildUnitTables(), pounds);
  EXPECT_EQ("Mass = 2.204622 pounds\r\n", report.substr(0, 24));
  EXPECT_NE(std::string::npos,
            report.find("Center of mass: ( any text )\r\n\tX = -9.842520\r\n"))
      << report;
}

TEST(ReportWriterTest, VolumeBlockAppendsToWhatIsThere) {
  const UnitTables units = BuildUnitTables();
  const ReportInputs inputs = Inputs(2, 1);
  const std::string once =
      WriteVolumeReport("text", ExampleTotals(), units, inputs);
  EXPECT_EQ(
      "text\r\n\r\nCenter of volume: ( meters )\r\n"
      "\tX = .1\r\n\tY = .2\r\n\tZ = .3",
      once);
  const std::string twice =
      WriteVolumeReport(once, ExampleTotals(), units, inputs);
  // substr(4) drops "text" and leaves the block with its leading line breaks, so a second call
  // must add the block again, not replace the first.
  EXPECT_EQ(once + once.substr(4), twice);
}

TEST(ReportWriterTest, LookUpsFailInTheirOrder) {
  struct Case {
    int16_t units;
    int16_t selected;
    const char* message;
  };
  // The factor look-ups go length (index), mass (index + 3), volume (index + 6). So 5 fails at 5 +
  // 6 = 11, 6 fails already at 6 + 3 = 9, and 32767 at the first look-up.
  const Case kCases[] = {
      // 3 to 5 pass the length and mass look-ups, not the volume one.
      {3, 2,
       "Subscript out of range: index 9 of the unit factors, which "
       "holds 9 elements."},
      {5, 2,
       "Subscript out of range: index 11 of the unit factors, which "
       "holds 9 elements."},
      {6, 2,
       "Subscript out of range: index 9 of the unit factors, which "
       "holds 9 elements."},
      {-1, 2,
       "Subscript out of range: index -1 of the unit factors, which "
       "holds 9 elements."},
      {32767, 2,
       "Subscript out of range: index 32767 of the unit factors, "
       "which holds 9 elements."},
      // No item selected in the units box.
      {2, -1,
       "Subscript out of range: index -1 of the mass unit names, "
       "which holds 3 elements."},
      {2, 3,
       "Subscript out of range: index 3 of the mass unit names, "
       "which holds 3 elements."},
  };
  const UnitTables units = BuildUnitTables();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    // Starts from a valid set because Inputs would itself read outside kLengthUnitNames for the
    // bad indexes.
    ReportInputs inputs = Inputs(2, 2);
    inputs.UnitsIndex = c.units;
    inputs.SelectedUnitIndex = c.selected;
    try {
      WriteMassReport(ExampleTotals(), units, inputs);
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kSubscript, e.kind());
      EXPECT_STREQ(c.message, e.what());
    }
  }
  ReportInputs volume = Inputs(2, 2);
  volume.UnitsIndex = 9;
  EXPECT_THROW(WriteVolumeReport("", ExampleTotals(), units, volume), Error);
}

TEST(ReportWriterTest, OverflowingProductRaisesTheFloatingPointError) {
  CalcTotals totals = ExampleTotals();
  totals.TotalVolume = 1e300;  // x 1e9 cubic millimetres per cubic metre
  try {
    // 1e300 x 1e9 = 1e309 passes the largest double, about 1.8e308, while the displacement in
    // grams, 1.025e306, would still fit.
    WriteMassReport(totals, BuildUnitTables(), Inputs(1, 2));
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kFloatingPoint, e.kind());
    EXPECT_EQ(FloatCause::kOverflow, e.cause());
  }
}

}  // namespace
}  // namespace tarvenholm
