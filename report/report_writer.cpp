#include "report/report_writer.h"

#include "base/checked.h"
#include "report/number_format.h"

namespace tarvenholm {

namespace {

constexpr char kLineBreak[] = "\r\n";
constexpr double kSeaWaterDensity = 1025.0;  // kilograms per cubic metre
constexpr char kFactors[] = "the unit factors";
constexpr char kMassNames[] = "the mass unit names";
constexpr char kVolumeNames[] = "the volume unit names";

double Factor(const UnitTables& units, int16_t index) {
  return CheckedAt(units.UnitFactors, index, kFactors);
}

// The tab-led X, Y and Z lines of a centre, joined by line breaks.
std::string CoordinateLines(const Vector3& centre, int16_t decimals,
                            const std::string& separator) {
  return std::string("\tX = ") + FormatNumber(centre.X, decimals, separator) +
         kLineBreak + "\tY = " + FormatNumber(centre.Y, decimals, separator) +
         kLineBreak + "\tZ = " + FormatNumber(centre.Z, decimals, separator);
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

  const double mass_factor =
      Factor(units, CheckedAdd16(u, 3, "forming the mass factor index"));
  const double mass = CheckedMul(mass_factor, totals.TotalMass);
  const double displacement =
      CheckedMul(CheckedMul(totals.TotalVolume, kSeaWaterDensity), mass_factor);

  const double volume_factor =
      Factor(units, CheckedAdd16(u, 6, "forming the volume factor index"));
  const double volume = CheckedMul(volume_factor, totals.TotalVolume);

  const int16_t n = inputs.DecimalPlaces;
  const std::string& sep = inputs.DecimalSeparator;
  const int16_t selected = inputs.SelectedUnitIndex;
  std::string text = "Mass = " + FormatNumber(mass, n, sep) + " " +
                     CheckedAt(units.MassUnitNames, selected, kMassNames);
  text += kLineBreak;
  text += kLineBreak;
  text += "Volume = " + FormatNumber(volume, n, sep) + " " +
          CheckedAt(units.VolumeUnitNames, selected, kVolumeNames);
  text += kLineBreak;
  text += kLineBreak;
  text += "Displacement = " + FormatNumber(displacement, n, sep) + " " +
          CheckedAt(units.MassUnitNames, selected, kMassNames) +
          " in Sea Water";
  text += kLineBreak;
  text += kLineBreak;
  text += "Center of mass: ( " + inputs.ShownUnitText + " )";
  text += kLineBreak;
  text += CoordinateLines(centre, n, sep);
  return text;
}

std::string WriteVolumeReport(const std::string& current_text,
                              const CalcTotals& totals, const UnitTables& units,
                              const ReportInputs& inputs) {
  const Vector3 centre =
      Scaled(Factor(units, inputs.UnitsIndex), totals.VolumeCenter);
  std::string text = current_text;
  text += kLineBreak;
  text += kLineBreak;
  text += "Center of volume: ( " + inputs.ShownUnitText + " )";
  text += kLineBreak;
  text +=
      CoordinateLines(centre, inputs.DecimalPlaces, inputs.DecimalSeparator);
  return text;
}

}  // namespace tarvenholm
