// Conversion factors from the host's SI values to the three display unit
// sets, and the mass and volume unit names. Unit index 0 is inches, pounds
// and cubic inches; 1 millimeters, grams and cubic millimeters; 2 meters,
// kilograms and cubic meters.

#ifndef TARVENHOLM_REPORT_UNIT_TABLES_H_
#define TARVENHOLM_REPORT_UNIT_TABLES_H_

#include <string>
#include <vector>

namespace tarvenholm {

struct UnitTables {
  // Length factors at 0-2, mass at 3-5, volume at 6-8.
  std::vector<double> UnitFactors;
  std::vector<std::string> MassUnitNames;
  std::vector<std::string> VolumeUnitNames;
};

// Builds the tables in their fixed order: 1000/25.4 computed, the cubes
// multiplied out, the pound factor 2.20462159563119.
UnitTables BuildUnitTables();

// The length names the units boxes list as items 0, 1 and 2.
extern const char* const kLengthUnitNames[3];

}  // namespace tarvenholm

#endif  // TARVENHOLM_REPORT_UNIT_TABLES_H_
