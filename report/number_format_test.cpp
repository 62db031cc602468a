#include "report/number_format.h"

#include <limits>

#include "base/error.h"
#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

TEST(FormatNumberTest, FollowsTheReportPattern) {
  struct Case {
    double value;
    int16_t decimals;
    const char* text;
  };
  const Case kCases[] = {
      {1000, 2, "1000.00"},
      {1234567.891, 1, "1234567.9"},
      {0.1, 3, ".100"},
      {0.001, 2, ".00"},
      {-0.25, 2, "-.25"},
      {1, 0, "1."},
      {0.3, 0, "."},
      {0, 4, ".0000"},
      {512500, 2, "512500.00"},
      {1e21, 0, "1000000000000000000000."},
      {123.456, -3, "123."},  // no decimals below 1
      {0.1, 8, ".10000000"},  // more than six places when asked
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, FormatNumber(c.value, c.decimals, "."));
  }
}

TEST(FormatNumberTest, RoundsHalvesAwayFromZeroOnTheExactValue) {
  struct Case {
    double value;
    int16_t decimals;
    const char* text;
  };
  const Case kCases[] = {
      {0.125, 2, ".13"},  // exact halves go away from zero
      {-0.125, 2, "-.13"},
      {2.5, 0, "3."},
      {-2.5, 0, "-3."},
      {0.5, 0, "1."},
      {1.005, 2, "1.00"},  // the double lies below 1.005
      {9.995, 2, "9.99"},  // ... and below 9.995
      {0.95, 1, ".9"},
      {999999.5, 0, "1000000."},  // a carry through every digit
      {0.96, 1, "1.0"},
      {2.20462159563119, 6, "2.204622"},
      // All digits are exact, far beyond the seventeen a double shows.
      {0.1, 20, ".10000000000000000555"},
      {5e-324, 2, ".00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, FormatNumber(c.value, c.decimals, "."));
  }
}

TEST(FormatNumberTest, ValueRoundingToZeroHasNoSign) {
  EXPECT_EQ(".00", FormatNumber(-0.001, 2, "."));
  EXPECT_EQ(".", FormatNumber(-0.0, 0, "."));
  EXPECT_EQ(".", FormatNumber(-0.49, 0, "."));
  EXPECT_EQ("-1.", FormatNumber(-0.5, 0, "."));
}

TEST(FormatNumberTest, WritesTheLocaleSeparator) {
  EXPECT_EQ("1234,5", FormatNumber(1234.5, 1, ","));
  EXPECT_EQ(",25", FormatNumber(0.25, 2, ","));
  EXPECT_EQ(
      "3\xD9\xAB"
      "14",
      FormatNumber(3.14159, 2, "\xD9\xAB"));
  EXPECT_EQ("7,", FormatNumber(7.2, 0, ","));
}

TEST(FormatNumberTest, NonFiniteValueIsAnInvalidOperation) {
  for (double v : {std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    try {
      FormatNumber(v, 2, ".");
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kFloatingPoint, e.kind());
      EXPECT_EQ(FloatCause::kInvalid, e.cause());
    }
  }
}

}  // namespace
}  // namespace tarvenholm
