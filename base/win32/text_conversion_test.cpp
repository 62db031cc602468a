/*
 * Checks that non-ASCII text survives the trip to UTF-16 and back, and that empty text stays
 * empty.
 */
#include "base/win32/text_conversion.h"

#include <gtest/gtest.h>

namespace tarvenholm {
namespace {

TEST(TextConversionTest, RoundTripsNonAsciiText) {
  // C3 BC and E2 82 AC each become a single UTF-16 unit.
  const std::string text = "Kiel-\xC3\xBC \xE2\x82\xAC";
  EXPECT_EQ(L"Kiel-\u00FC \u20AC", Utf8ToWide(text));
  EXPECT_EQ(text, WideToUtf8(Utf8ToWide(text)));
}

TEST(TextConversionTest, RoundTripsUtf8) {
  const std::string text = "1.5 in\xC2\xB3 \xE2\x80\x94 ok";
  EXPECT_EQ(text, WideToUtf8(Utf8ToWide(text)));
  EXPECT_EQ(L"", Utf8ToWide(""));
}

}  // namespace
}  // namespace tarvenholm
