// The report's number format, the pattern "######." followed by one "0" per
// decimal place.

#ifndef TARVENHOLM_REPORT_NUMBER_FORMAT_H_
#define TARVENHOLM_REPORT_NUMBER_FORMAT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvenholm {

// Returns `value` in the report's number format: rounded half away from zero
// on its exact binary value to `decimals` places (none when decimals < 1),
// no digit before the separator when the integer part is zero, and the
// separator always written. A value that rounds to zero has no minus sign.
// A NaN or infinity raises the floating-point error (invalid operation).
std::string FormatNumber(double value, int16_t decimals,
                         std::string_view separator);

// Appends FormatNumber(value, decimals, separator) to `text`.
void AppendNumber(std::string& text, double value, int16_t decimals,
                  std::string_view separator);

namespace detail {

// The same text as FormatNumber, always by the full decimal expansion of the
// value; FormatNumber takes a shorter integer path where it gives the same
// result. The tests compare the two.
std::string FormatNumberExact(double value, int16_t decimals,
                              std::string_view separator);

}  // namespace detail

}  // namespace tarvenholm

#endif  // TARVENHOLM_REPORT_NUMBER_FORMAT_H_
