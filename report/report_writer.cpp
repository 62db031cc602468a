/*
 * Builds the text of the mass report and extends it with a centre-of-volume section. Both writers
 * scale the raw totals by entries of one factor table, then append labels, numbers through
 * AppendNumber and unit names to a single string. WriteVolumeReport takes existing text and
 * returns a longer copy, so the mass report is normally written first. A NaN or infinite number
 * raises an error from AppendNumber, and no partial text is returned.
 */
#include "report/report_writer.h"

#include "base/checked.h"
#include "base/physics.h"
#include "report/number_format.h"

namespace tarvenholm {

namespace {

constexpr char kLineBreak[] = "\r\n";
constexpr char kFactors[] = "the unit factors";
constexpr char kMassNames[] = "the mass unit names";
constexpr char kVolumeNames[] = "the volume unit names";

double Factor(const UnitTables& units, int16_t index) {
  return CheckedAt(units.UnitFactors, index, kFactors);
}

// Appends the tab-led X, Y and Z lines of a centre, joined by line breaks.
void AppendCoordinateLines(std::string& text, const Vector3& centre,
                           int16_t decimals, const std::string& separator) {
  text += "\tX = ";
  AppendNumber(text, centre.X, decimals, separator);
  text += kLineBreak;
  text += "\tY = ";
  AppendNumber(text, centre.Y, decimals, separator);
  text += kLineBreak;
  text += "\tZ = ";
  // No line break follows Z, so the caller decides what comes after the block.
  AppendNumber(text, centre.Z, decimals, separator);
}

Vector3 Scaled(double factor, const Vector3& v) {
  Vector3 scaled;
  scaled.X = CheckedMul(factor, v.X);
  scaled.Y = CheckedMul(factor, v.Y);
  scaled.Z = CheckedMul(factor, v.Z);
  return scaled;
}

}  // namespace

std::string WriteMassReport(const CalcTotals& totals, const UnitTables& units,
                            const ReportInputs& inputs) {
  const int16_t u = inputs.UnitsIndex;
  const Vector3 centre = Scaled(Factor(units, u), totals.MassCenter);

  // One table holds three groups of factors: lengths at u, masses at u + 3 and volumes at u + 6.
  // With u = 1 the entries used are 1, 4 and 7.
  const double mass_factor =
      Factor(units, CheckedAdd16(u, 3, "forming the mass factor index"));
  const double mass = CheckedMul(mass_factor, totals.TotalMass);
  // Volume times density is a mass, so this takes the mass factor and starts from the unscaled
  // TotalVolume, not from the converted volume below.
  const double displacement =
      CheckedMul(CheckedMul(totals.TotalVolume, kSeaWaterDensity), mass_factor);

  const double volume_factor =
      Factor(units, CheckedAdd16(u, 6, "forming the volume factor index"));
  const double volume = CheckedMul(volume_factor, totals.TotalVolume);

  const int16_t n = inputs.DecimalPlaces;
  const std::string& sep = inputs.DecimalSeparator;
  // Picks only the unit names; the numbers are scaled by u, so both indices have to describe the
  // same units.
  const int16_t selected = inputs.SelectedUnitIndex;
  // One buffer for the whole report: the lines are short, and the numbers
  // are appended in place.
  std::string text;
  // Only a starting capacity; longer text still grows the string.
  text.reserve(256);
  text += "Mass = ";
  AppendNumber(text, mass, n, sep);
  text += ' ';
  text += CheckedAt(units.MassUnitNames, selected, kMassNames);
  text += kLineBreak;
  text += kLineBreak;
  text += "Volume = ";
  AppendNumber(text, volume, n, sep);
  text += ' ';
  text += CheckedAt(units.VolumeUnitNames, selected, kVolumeNames);
  text += kLineBreak;
  text += kLineBreak;
  text += "Displacement = ";
  AppendNumber(text, displacement, n, sep);
  text += ' ';
  text += CheckedAt(units.MassUnitNames, selected, kMassNames);
  text += " in Sea Water";
  text += kLineBreak;
  text += kLineBreak;
  text += "Center of mass: ( ";
  text += inputs.ShownUnitText;
  text += " )";
  text += kLineBreak;
  AppendCoordinateLines(text, centre, n, sep);
  return text;
}

std::string WriteVolumeReport(const std::string& current_text,
                              const CalcTotals& totals, const UnitTables& units,
                              const ReportInputs& inputs) {
  const Vector3 centre =
      Scaled(Factor(units, inputs.UnitsIndex), totals.VolumeCenter);
  std::string text;
  text.reserve(current_text.size() + 128);
  text += current_text;
  // The mass report ends without a line break, so the first break ends its Z line and the second
  // leaves a blank line.
  text += kLineBreak;
  text += kLineBreak;
  text += "Center of volume: ( ";
  text += inputs.ShownUnitText;
  text += " )";
  text += kLineBreak;
  AppendCoordinateLines(text, centre, inputs.DecimalPlaces,
                        inputs.DecimalSeparator);
  return text;
}

}  // namespace tarvenholm
