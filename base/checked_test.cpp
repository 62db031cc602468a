/*
 * Pins down which error each checked operation raises and, for the integer and subscript checks,
 * the exact message. Floating-point steps run from a table through one helper that reduces a call
 * to its cause, with kNone standing for a step that passed.
 */
#include "base/checked.h"

#include <cmath>
#include <limits>
#include <vector>

#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

// The steps share one signature, so a function pointer lets a single table cover addition,
// multiplication and division.
FloatCause CauseOf(double (*step)(double, double), double a, double b) {
  try {
    step(a, b);
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kFloatingPoint, e.kind());
    return e.cause();
  }
  return FloatCause::kNone;
}

TEST(CheckedFloatTest, NamesTheCauseOfEachFailedStep) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double (*step)(double, double);
    double a, b;
    FloatCause cause;
  };
  const Case kCases[] = {
      {CheckedDiv, 0.0, 0.0, FloatCause::kInvalid},
      {CheckedDiv, 1.0, 0.0, FloatCause::kDivideByZero},
      {CheckedDiv, -1.0, -0.0, FloatCause::kDivideByZero},
      {CheckedMul, 1e300, 1e300, FloatCause::kOverflow},
      {CheckedAdd, 1.7e308, 1.7e308, FloatCause::kOverflow},
      {CheckedAdd, nan, 1.0, FloatCause::kInvalid},
      {CheckedMul, inf, 0.0, FloatCause::kInvalid},
      {CheckedMul, 1e-300, 1e-300, FloatCause::kNone},  // underflow passes
      {CheckedDiv, 1.0, 3.0, FloatCause::kNone},        // inexact passes
  };
  for (const Case& c : kCases) {
    // The trace shows only the first operand, so rows that share it look alike in a failure
    // report.
    SCOPED_TRACE(c.a);
    EXPECT_EQ(c.cause, CauseOf(c.step, c.a, c.b));
  }
}

TEST(CheckedIntegerTest, RaisesOverflowOutside16Bits) {
  // Both ends of the range are accepted; the case below goes one past the upper end.
  EXPECT_EQ(32767, CheckedAdd16(32766, 1, "counting"));
  EXPECT_EQ(-32768, CheckedNarrow16(-32768, "counting"));
  try {
    CheckedAdd16(32767, 1, "counting records");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kOverflow, e.kind());
    EXPECT_STREQ(
        "Overflow while counting records: 32768 does not fit a 16-bit "
        "integer (-32768 to 32767).",
        e.what());
  }
}

TEST(CheckedAtTest, RaisesSubscriptOutsideTheBounds) {
  const std::vector<double> xform(12, 0.0);
  EXPECT_EQ(0.0, CheckedAt(xform, 11, "the transform"));
  try {
    CheckedAt(xform, 12, "the transform");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kSubscript, e.kind());
    EXPECT_STREQ(
        "Subscript out of range: index 12 of the transform, which holds 12 "
        "elements.",
        e.what());
  }
  // A negative index is rejected before the cast to unsigned, so it does not turn into a huge
  // position.
  EXPECT_THROW(CheckedAt(xform, -1, "the transform"), Error);
}

}  // namespace
}  // namespace tarvenholm
