// The report's number format against an independent reference: glibc's
// printf, which formats the exact binary value and rounds exact halves to
// even. Where the two differ, the value must be an exact half at the last
// place and FormatNumber must have rounded it away from zero.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "fuzz/targets.h"
#include "report/number_format.h"

namespace tarvenholm {
namespace fuzz {

namespace {

// printf("%.*f") of a non-negative value; "%.1100f" is exact for any double,
// whose expansion has at most 1074 fraction digits.
std::string Printf(double magnitude, int places) {
  std::vector<char> buffer(400 + places);
  std::snprintf(buffer.data(), buffer.size(), "%.*f", places, magnitude);
  return buffer.data();
}

// Adds one unit in the last place of "123.45" (no sign), carrying over.
std::string AddLastPlace(std::string text) {
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == '.') continue;
    if (text[i] != '9') {
      ++text[i];
      return text;
    }
    text[i] = '0';
  }
  return "1" + text;
}

bool IsDigits(const std::string& text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

int NumberFormatOneInput(const uint8_t* data, size_t size) {
  if (size < 11) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  int16_t decimals;
  std::memcpy(&decimals, data + 8, sizeof decimals);
  const std::string separator = (data[10] & 1) ? "," : ".";
  // Longer expansions take time without new paths: they are only zeros.
  if (decimals > 1100) decimals = static_cast<int16_t>(decimals % 1101);
  const int places = decimals < 1 ? 0 : decimals;
  const std::string what = "FormatNumber(" + Printf(value, 17) + ", " +
                           std::to_string(decimals) + ")";

  std::string text;
  try {
    text = FormatNumber(value, decimals, separator);
  } catch (const Error& e) {
    if (!std::isfinite(value) && e.kind() == ErrorKind::kFloatingPoint &&
        e.cause() == FloatCause::kInvalid) {
      return 0;
    }
    Violated(what + " raised: " + e.what());
  }
  if (!std::isfinite(value)) Violated(what + " accepted a non-finite value");

  // Shape: an optional minus, integer digits without a leading zero, the
  // separator, exactly `places` digits.
  const bool minus = !text.empty() && text[0] == '-';
  const size_t at = text.find(separator);
  if (at == std::string::npos) Violated(what + " has no separator: " + text);
  const std::string integer = text.substr(minus ? 1 : 0, at - (minus ? 1 : 0));
  const std::string fraction = text.substr(at + separator.size());
  if (!IsDigits(integer) || !IsDigits(fraction))
    Violated(what + " holds other characters: " + text);
  if (static_cast<int>(fraction.size()) != places)
    Violated(what + " has the wrong number of decimals: " + text);
  if (!integer.empty() && integer[0] == '0')
    Violated(what + " has a leading zero: " + text);

  // Value: the digits against printf's rounding of the magnitude.
  const std::string mine = (integer.empty() ? "0" : integer) + "." + fraction;
  const std::string reference = Printf(std::fabs(value), places);
  const std::string reference_point = places == 0 ? reference + "." : reference;
  if (mine != reference_point) {
    const std::string exact = Printf(std::fabs(value), 1100);
    const std::string dropped = exact.substr(exact.find('.') + 1 + places);
    const bool half = dropped[0] == '5' &&
                      dropped.find_first_not_of('0', 1) == std::string::npos;
    const std::string up = AddLastPlace(reference_point);
    if (!half || mine != up)
      Violated(what + " gives " + text + ", expected " + reference_point);
  }

  // Sign: a minus exactly when the value is negative and does not round to
  // zero.
  const bool rounds_to_zero = mine.find_first_not_of("0.") == std::string::npos;
  if (minus != (std::signbit(value) && value != 0 && !rounds_to_zero))
    Violated(what + " has the wrong sign: " + text);
  return 0;
}

}  // namespace fuzz
}  // namespace tarvenholm
