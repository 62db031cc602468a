/*
 * Builds the nine SI-to-display factors and the unit names, with the cubic factors computed from
 * the length factors through checked arithmetic.
 */
#include "report/unit_tables.h"

#include "base/checked.h"

namespace tarvenholm {

const char* const kLengthUnitNames[3] = {"inches", "millimeters", "meters"};

UnitTables BuildUnitTables() {
  UnitTables tables;
  std::vector<double>& f = tables.UnitFactors;
  f.assign(9, 0.0);
  f[0] = CheckedDiv(1000.0, 25.4);
  f[1] = 1000.0;
  f[2] = 1.0;
  // The pound factor as the product has always used it, not 1 / 0.45359237.
  f[3] = 2.20462159563119;
  f[4] = 1000.0;
  f[5] = 1.0;
  // The same rounded 1000 / 25.4 is cubed, giving about 61023.744 cubic inches per cubic metre.
  f[6] = CheckedMul(CheckedMul(f[0], f[0]), f[0]);
  f[7] = CheckedMul(CheckedMul(f[1], f[1]), f[1]);
  f[8] = 1.0;
  tables.MassUnitNames = {"pounds", "grams", "kilograms"};
  tables.VolumeUnitNames = {"cubic inches", "cubic millimeters",
                            "cubic meters"};
  return tables;
}

}  // namespace tarvenholm
