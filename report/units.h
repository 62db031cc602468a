// The display unit sets as every output presents them, beside the report
// itself: the console host's --units words, the factors from SI, the unit
// names and the areas float prints. The factors and names are those of the
// report's unit tables, so each output converts exactly as the report does.
// Unit index 0 is inches, pounds and cubic inches; 1 millimeters, grams and
// cubic millimeters; 2 meters, kilograms and cubic meters.

#ifndef TARVENHOLM_REPORT_UNITS_H_
#define TARVENHOLM_REPORT_UNITS_H_

#include <cstdint>
#include <string>

namespace tarvenholm {

// The short words of unit sets 0, 1 and 2: "in", "mm", "m".
extern const char* const kUnitWords[3];
// The unit index of a unit word; 2 for any other word.
int16_t UnitIndexOfWord(const std::string& word);

// One unit set: what a value in SI is multiplied by, and what it is called.
struct DisplayUnits {
  double length = 1;
  double area = 1;  // length * length
  double mass = 1;
  double volume = 1;
  std::string word;         // "m"
  std::string length_name;  // "meters"
  std::string area_name;    // "square meters"
  std::string mass_name;    // "kilograms"
  std::string volume_name;  // "cubic meters"
};

// The unit set `units_index` from the report's tables. Raises the subscript
// error for an index outside 0 to 2.
DisplayUnits DisplayUnitsOf(int16_t units_index);

}  // namespace tarvenholm

#endif  // TARVENHOLM_REPORT_UNITS_H_
