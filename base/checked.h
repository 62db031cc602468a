// Checked numbers: 16-bit integer arithmetic that raises the overflow error,
// array access that raises the subscript error, and floating-point steps that
// raise the floating-point error on an invalid operation, a division by zero
// or an overflow. Underflow and inexact results pass.

#ifndef TARVENHOLM_BASE_CHECKED_H_
#define TARVENHOLM_BASE_CHECKED_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace tarvenholm {

// Raises kOverflow with `what` ("adding a record to the body table", ...) in
// the message when the value does not fit 16 bits.
int16_t CheckedNarrow16(int64_t value, const char* what);
int16_t CheckedAdd16(int16_t a, int16_t b, const char* what);
int32_t CheckedNarrow32(int64_t value, const char* what);

// Returns values[index]; raises kSubscript when index is outside 0 to
// size - 1. `what` names the array in the message.
template <typename T>
const T& CheckedAt(const std::vector<T>& values, int64_t index,
                   const char* what);
template <typename T>
T& CheckedAt(std::vector<T>& values, int64_t index, const char* what);

// One checked floating-point step. A non-finite operand is an invalid
// operation; 0/0 and inf-inf style results are invalid; x/0 with x != 0 is a
// division by zero; an infinite result from finite operands is an overflow.
double CheckedAdd(double a, double b);
double CheckedMul(double a, double b);
double CheckedDiv(double a, double b);

// Raises the floating-point error with `cause`.
[[noreturn]] void RaiseFloatError(FloatCause cause);
// Raises kSubscript for `index` of `what` holding `size` elements.
[[noreturn]] void RaiseSubscript(int64_t index, size_t size, const char* what);

template <typename T>
const T& CheckedAt(const std::vector<T>& values, int64_t index,
                   const char* what) {
  if (index < 0 || static_cast<uint64_t>(index) >= values.size())
    RaiseSubscript(index, values.size(), what);
  return values[static_cast<size_t>(index)];
}

template <typename T>
T& CheckedAt(std::vector<T>& values, int64_t index, const char* what) {
  if (index < 0 || static_cast<uint64_t>(index) >= values.size())
    RaiseSubscript(index, values.size(), what);
  return values[static_cast<size_t>(index)];
}

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_CHECKED_H_
