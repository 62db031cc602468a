#include "report/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/checked.h"

namespace tarvenholm {

namespace {

constexpr uint32_t kLimbBase = 1000000000;  // nine decimal digits a limb

// A non-negative integer in base 10^9, least significant limb first.
class BigDecimal {
 public:
  explicit BigDecimal(uint64_t value) {
    do {
      limbs_.push_back(static_cast<uint32_t>(value % kLimbBase));
      value /= kLimbBase;
    } while (value != 0);
  }

  void MultiplyBy(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      const uint64_t product = static_cast<uint64_t>(limb) * factor + carry;
      limb = static_cast<uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<uint32_t>(carry % kLimbBase));
      carry /= kLimbBase;
    }
  }

  // Multiplies by base^power in steps that keep each product in 64 bits.
  void MultiplyByPower(uint32_t base, int power, uint32_t step_factor,
                       int step_power) {
    for (; power >= step_power; power -= step_power) MultiplyBy(step_factor);
    for (; power > 0; --power) MultiplyBy(base);
  }

  std::string Digits() const {
    std::string text = std::to_string(limbs_.back());
    for (size_t i = limbs_.size() - 1; i-- > 0;) {
      const std::string limb = std::to_string(limbs_[i]);
      text.append(9 - limb.size(), '0');
      text += limb;
    }
    return text;
  }

 private:
  std::vector<uint32_t> limbs_;
};

// The exact decimal expansion of a finite, non-negative double: its integer
// digits (at least one) and all of its fraction digits. Every double is an
// integer times a power of two, so the expansion is finite.
void ExactDecimal(double magnitude, std::string& integer,
                  std::string& fraction) {
  int exponent = 0;
  const double mantissa = std::frexp(magnitude, &exponent);
  const uint64_t significand = static_cast<uint64_t>(std::ldexp(mantissa, 53));
  exponent -= 53;  // magnitude = significand * 2^exponent, exactly
  BigDecimal number(significand);
  int fraction_digits = 0;
  if (exponent >= 0) {
    number.MultiplyByPower(2, exponent, 1u << 30, 30);
  } else {
    // significand / 2^k = significand * 5^k / 10^k
    number.MultiplyByPower(5, -exponent, 1220703125u, 13);
    fraction_digits = -exponent;
  }
  std::string digits = number.Digits();
  if (static_cast<int>(digits.size()) <= fraction_digits)
    digits.insert(0, fraction_digits + 1 - digits.size(), '0');
  integer = digits.substr(0, digits.size() - fraction_digits);
  fraction = digits.substr(digits.size() - fraction_digits);
}

// Adds one to a string of decimal digits, growing it on a carry out.
void Increment(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(0, 1, '1');
}

// The integer path: |value| = significand * 2^exponent, so |value| * 10^places
// is significand * 10^places / 2^-exponent, a quotient and a remainder of
// integers that 128 bits hold for up to 19 places. The remainder's top bit
// says whether the dropped part is at least one half, exactly as the first
// dropped decimal digit does. Returns false, writing nothing, when the
// rounded number does not fit in 64 bits or the places are too many.
bool AppendNumberByIntegers(std::string& text, double value, size_t places,
                            std::string_view separator) {
#ifdef __SIZEOF_INT128__
  constexpr size_t kMaxPlaces = 19;
  if (places > kMaxPlaces) return false;
  static constexpr uint64_t kPowersOfTen[kMaxPlaces + 1] = {
      1ull,
      10ull,
      100ull,
      1000ull,
      10000ull,
      100000ull,
      1000000ull,
      10000000ull,
      100000000ull,
      1000000000ull,
      10000000000ull,
      100000000000ull,
      1000000000000ull,
      10000000000000ull,
      100000000000000ull,
      1000000000000000ull,
      10000000000000000ull,
      100000000000000000ull,
      1000000000000000000ull,
      10000000000000000000ull};
  using Wide = unsigned __int128;
  const double magnitude = std::fabs(value);
  uint64_t rounded = 0;
  if (magnitude != 0) {
    int exponent = 0;
    const double mantissa = std::frexp(magnitude, &exponent);
    const uint64_t significand =
        static_cast<uint64_t>(std::ldexp(mantissa, 53));
    exponent -= 53;
    const Wide scaled = static_cast<Wide>(significand) * kPowersOfTen[places];
    if (exponent >= 0) {
      // An integer: the places add zeros only.
      if (exponent > 63 || (scaled >> (64 - exponent)) != 0) return false;
      const Wide whole = scaled << exponent;
      if ((whole >> 64) != 0) return false;
      rounded = static_cast<uint64_t>(whole);
    } else {
      const int shift = -exponent;
      // scaled < 2^117, so for shifts of 118 or more the quotient is zero
      // and the remainder below one half.
      if (shift < 118) {
        const Wide quotient = scaled >> shift;
        const bool round_up = ((scaled >> (shift - 1)) & 1) != 0;
        if ((quotient >> 64) != 0) return false;
        rounded = static_cast<uint64_t>(quotient);
        if (round_up) {
          if (rounded == UINT64_MAX) return false;
          ++rounded;
        }
      }
    }
  }
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, rounded).ptr;
  // A zero has no digits at all before the fraction's zeros.
  const size_t count = rounded == 0 ? 0 : static_cast<size_t>(end - digits);
  if (rounded != 0 && std::signbit(value)) text += '-';
  if (count > places) {
    text.append(digits, count - places);
    text += separator;
    text.append(end - places, places);
  } else {
    // No integer digits: the fraction is the number with leading zeros.
    text += separator;
    text.append(places - count, '0');
    text.append(digits, count);
  }
  return true;
#else
  (void)text;
  (void)value;
  (void)places;
  (void)separator;
  return false;
#endif
}

}  // namespace

void AppendNumber(std::string& text, double value, int16_t decimals,
                  std::string_view separator) {
  if (!std::isfinite(value)) RaiseFloatError(FloatCause::kInvalid);
  const size_t places = decimals < 1 ? 0 : static_cast<size_t>(decimals);
  if (AppendNumberByIntegers(text, value, places, separator)) return;
  text += detail::FormatNumberExact(value, decimals, separator);
}

std::string FormatNumber(double value, int16_t decimals,
                         std::string_view separator) {
  std::string text;
  AppendNumber(text, value, decimals, separator);
  return text;
}

namespace detail {

std::string FormatNumberExact(double value, int16_t decimals,
                              std::string_view separator) {
  if (!std::isfinite(value)) RaiseFloatError(FloatCause::kInvalid);
  const size_t places = decimals < 1 ? 0 : static_cast<size_t>(decimals);
  std::string integer;
  std::string fraction;
  ExactDecimal(std::fabs(value), integer, fraction);

  if (fraction.size() > places) {
    // The first dropped digit decides: 5 or more is at least half of the
    // last kept place, and halves go away from zero.
    const bool round_up = fraction[places] >= '5';
    fraction.resize(places);
    if (round_up) {
      std::string kept = integer + fraction;
      Increment(kept);
      integer = kept.substr(0, kept.size() - places);
      fraction = kept.substr(kept.size() - places);
    }
  } else {
    fraction.append(places - fraction.size(), '0');
  }

  const size_t first = integer.find_first_not_of('0');
  integer = first == std::string::npos ? "" : integer.substr(first);
  const bool zero =
      integer.empty() && fraction.find_first_not_of('0') == std::string::npos;

  std::string text;
  if (std::signbit(value) && !zero) text += '-';
  text += integer;
  text += separator;
  text += fraction;
  return text;
}

}  // namespace detail

}  // namespace tarvenholm
