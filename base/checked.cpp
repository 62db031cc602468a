/*
 * Turns arithmetic and indexing that would silently wrap, give an infinity or a NaN, or read out
 * of bounds into a thrown Error carrying a kind and a readable message. Integer checks work on a
 * 64-bit value and narrow it only once the range is known to hold. Each floating-point step vets
 * its operands, computes, then classifies the result, and that order is what lets the reported
 * cause be right.
 */
#include "base/checked.h"

#include <cmath>
#include <limits>
#include <string>

namespace tarvenholm {

const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kOverflow:
      return "overflow";
    case ErrorKind::kSubscript:
      return "subscript out of range";
    case ErrorKind::kTypeMismatch:
      return "type mismatch";
    case ErrorKind::kFloatingPoint:
      return "floating-point error";
    case ErrorKind::kObjectRequired:
      return "object required";
    case ErrorKind::kHostCall:
      return "host call failed";
    case ErrorKind::kBadInput:
      return "bad input";
    case ErrorKind::kIo:
      return "input/output error";
  }
  // Reached only by a value outside the enumerators; with no default case, compilers can warn when
  // a new kind lacks a name.
  return "error";
}

const char* FloatCauseName(FloatCause cause) {
  switch (cause) {
    case FloatCause::kInvalid:
      return "invalid operation";
    case FloatCause::kDivideByZero:
      return "division by zero";
    case FloatCause::kOverflow:
      return "overflow";
    case FloatCause::kNone:
      break;
  }
  return "";
}

int16_t CheckedNarrow16(int64_t value, const char* what) {
  if (value < std::numeric_limits<int16_t>::min() ||
      value > std::numeric_limits<int16_t>::max()) {
    throw Error(ErrorKind::kOverflow,
                std::string("Overflow while ") + what + ": " +
                    std::to_string(value) +
                    " does not fit a 16-bit integer (-32768 to 32767).");
  }
  return static_cast<int16_t>(value);
}

int16_t CheckedAdd16(int16_t a, int16_t b, const char* what) {
  // The sum is formed in 64 bits, so 32767 + 1 reaches the range check as 32768 and the message
  // shows the true value.
  return CheckedNarrow16(static_cast<int64_t>(a) + b, what);
}

int32_t CheckedNarrow32(int64_t value, const char* what) {
  if (value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max()) {
    throw Error(ErrorKind::kOverflow, std::string("Overflow while ") + what +
                                          ": " + std::to_string(value) +
                                          " does not fit a 32-bit integer.");
  }
  return static_cast<int32_t>(value);
}

void RaiseFloatError(FloatCause cause) {
  throw Error(
      ErrorKind::kFloatingPoint,
      std::string("Floating-point error: ") + FloatCauseName(cause) + ".",
      cause);
}

void RaiseSubscript(int64_t index, size_t size, const char* what) {
  throw Error(ErrorKind::kSubscript,
              std::string("Subscript out of range: index ") +
                  std::to_string(index) + " of " + what + ", which holds " +
                  std::to_string(size) +
                  (size == 1 ? " element." : " elements."));
}

namespace {

// Classifies the result of one step whose operands were finite.
double CheckResult(double result) {
  // Relies on CheckOperands having run first: with finite operands, an infinity here can only mean
  // that the result outgrew a double.
  if (std::isnan(result)) RaiseFloatError(FloatCause::kInvalid);
  if (std::isinf(result)) RaiseFloatError(FloatCause::kOverflow);
  return result;
}

void CheckOperands(double a, double b) {
  // Without this, infinity + 1 would give infinity and be reported as an overflow instead of an
  // invalid operation.
  if (!std::isfinite(a) || !std::isfinite(b))
    RaiseFloatError(FloatCause::kInvalid);
}

}  // namespace

double CheckedAdd(double a, double b) {
  CheckOperands(a, b);
  return CheckResult(a + b);
}

double CheckedMul(double a, double b) {
  CheckOperands(a, b);
  return CheckResult(a * b);
}

double CheckedDiv(double a, double b) {
  CheckOperands(a, b);
  // Tested before dividing, because 1 / 0 gives an infinity that CheckResult would call an
  // overflow. Negative zero compares equal to 0.0 and is caught too.
  if (b == 0.0) {
    RaiseFloatError(a == 0.0 ? FloatCause::kInvalid
                             : FloatCause::kDivideByZero);
  }
  return CheckResult(a / b);
}

}  // namespace tarvenholm
