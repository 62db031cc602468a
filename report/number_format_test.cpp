#include "report/number_format.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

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

// FormatNumber takes an integer path for most values; on every kind of value
// it must give the text of the full decimal expansion.
TEST(FormatNumberTest, IntegerPathGivesTheTextOfTheExactExpansion) {
  std::vector<double> values = {0.0,
                                -0.0,
                                5e-324,
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::epsilon(),
                                9007199254740992.0,  // 2^53
                                9007199254740993.0,
                                18446744073709551615.0,  // rounds to 2^64
                                1.8446744073709550e19,
                                1e19,
                                9.999999999999999e18,
                                0.1,
                                2.20462159563119,
                                999999.5,
                                0.0005,
                                0.00049999999999999999};
  std::mt19937_64 random(20240601);
  // Random bit patterns: every exponent, tiny and huge magnitudes alike.
  for (int i = 0; i < 3000; ++i) {
    const uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  // Magnitudes a report shows, from micro to giga.
  std::uniform_real_distribution<double> exponent(-7, 10);
  for (int i = 0; i < 3000; ++i) {
    values.push_back(std::pow(10.0, exponent(random)) * (i % 2 == 0 ? 1 : -1));
  }
  // Values at and next to the halves of 0 to 6 places: k + 0.5 scaled
  // down, and the doubles on either side of it.
  std::uniform_int_distribution<int64_t> whole(0, 2000000000);
  for (int places = 0; places <= 6; ++places) {
    for (int i = 0; i < 300; ++i) {
      const double half =
          (static_cast<double>(whole(random)) + 0.5) / std::pow(10.0, places);
      for (double v : {half, std::nextafter(half, 0.0),
                       std::nextafter(half, 1e300), -half}) {
        values.push_back(v);
      }
    }
  }
  for (double value : values) {
    for (int16_t decimals : {-1, 0, 1, 2, 3, 4, 5, 6, 9, 15, 19, 20, 25}) {
      const std::string exact = detail::FormatNumberExact(value, decimals, ",");
      const std::string fast = FormatNumber(value, decimals, ",");
      if (fast != exact) {
        ADD_FAILURE() << "value " << std::hexfloat << value << " decimals "
                      << decimals << ": " << fast << " against " << exact;
        return;
      }
    }
  }
}

TEST(FormatNumberTest, AppendNumberAddsToTheText) {
  std::string text = "Mass = ";
  AppendNumber(text, 1234.5678, 2, ".");
  AppendNumber(text, -0.004, 2, ".");
  AppendNumber(text, 1e25, 1, ".");
  EXPECT_EQ("Mass = 1234.57.0010000000000000000905969664.0", text);
}

}  // namespace
}  // namespace tarvenholm
