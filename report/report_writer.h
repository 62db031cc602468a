// The report text: lines 1 to 10 (mass, volume, displacement, centre of mass)
// and lines 11 to 15 (centre of volume), CR LF line ends, a tab before each
// coordinate line, no line break after the last line.

#ifndef TARVENHOLM_REPORT_REPORT_WRITER_H_
#define TARVENHOLM_REPORT_REPORT_WRITER_H_

#include <cstdint>
#include <string>

#include "engine/body_table.h"
#include "report/unit_tables.h"

namespace tarvenholm {

// What the writers read besides the totals: the settings and what the
// dialog's units box shows.
struct ReportInputs {
  int16_t UnitsIndex = 2;
  int16_t DecimalPlaces = 4;
  // The units box: its selected index (-1 for none) and its shown text.
  int16_t SelectedUnitIndex = 2;
  std::string ShownUnitText = "meters";
  // The decimal symbol of the user's locale.
  std::string DecimalSeparator = ".";
};

// Returns lines 1 to 10. Raises the subscript error for a unit index or
// selected index outside the tables, the floating-point error for a product
// that overflows.
std::string WriteMassReport(const CalcTotals& totals, const UnitTables& units,
                            const ReportInputs& inputs);
// Returns `current_text`, two line breaks and lines 12 to 15.
std::string WriteVolumeReport(const std::string& current_text,
                              const CalcTotals& totals, const UnitTables& units,
                              const ReportInputs& inputs);

}  // namespace tarvenholm

#endif  // TARVENHOLM_REPORT_REPORT_WRITER_H_
