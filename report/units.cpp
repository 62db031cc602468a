/*
 * Maps a unit word to an index, and an index to a set of factors and names drawn from the report's
 * tables; only the area values and the short words are added here.
 */
#include "report/units.h"

#include <vector>

#include "base/checked.h"
#include "report/unit_tables.h"

namespace tarvenholm {

namespace {

const char* const kAreaUnitNames[3] = {"square inches", "square millimeters",
                                       "square meters"};

}  // namespace

const char* const kUnitWords[3] = {"in", "mm", "m"};

int16_t UnitIndexOfWord(const std::string& word) {
  for (int16_t i = 0; i < 3; ++i) {
    if (word == kUnitWords[i]) return i;
  }
  return 2;
}

DisplayUnits DisplayUnitsOf(int16_t units_index) {
  const char what[] = "the display unit sets";
  // Needed before the look-ups: index 3 would otherwise fetch the pound factor as a length and
  // fail only at the volume, 3 + 6 = 9.
  if (units_index < 0 || units_index > 2) RaiseSubscript(units_index, 3, what);
  const UnitTables tables = BuildUnitTables();
  const std::vector<double>& f = tables.UnitFactors;
  DisplayUnits units;
  units.length = CheckedAt(f, units_index, what);
  units.area = units.length * units.length;
  units.mass = CheckedAt(f, units_index + 3, what);
  units.volume = CheckedAt(f, units_index + 6, what);
  const size_t u = static_cast<size_t>(units_index);
  units.word = kUnitWords[u];
  units.length_name = kLengthUnitNames[u];
  units.area_name = kAreaUnitNames[u];
  units.mass_name = tables.MassUnitNames.at(u);
  units.volume_name = tables.VolumeUnitNames.at(u);
  return units;
}

}  // namespace tarvenholm
