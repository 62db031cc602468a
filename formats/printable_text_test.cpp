#include "formats/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvenholm {
namespace {

TEST(PrintableTextTest, ControlAndNonAsciiBytesAreEscapedAndNothingIsCut) {
  EXPECT_EQ("cube\\x00.stl", Printable(std::string("cube\0.stl", 9)));
  EXPECT_EQ("a\\x0Ab\\x7F", Printable("a\nb\x7f"));
  EXPECT_EQ("B\\xE5t", Printable("B\xe5t"));
  EXPECT_EQ("plain text", Printable("plain text"));
}

TEST(PrintableTextTest, Utf8IsRecognisedExactly) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case kCases[] = {
      {"", true},
      {"Hull-1", true},
      {"B\xc3\xa5t", true},            // U+00E5
      {"\xe2\x82\xac", true},          // U+20AC
      {"\xf0\x9f\x9a\xa2", true},      // U+1F6A2
      {"\xf4\x8f\xbf\xbf", true},      // U+10FFFF
      {std::string("a\0b", 3), true},  // NUL is a code point
      {"B\xe5t", false},               // Latin-1
      {"\xc3", false},                 // cut short
      {"\xe2\x82", false},             // cut short
      {"\xc0\xaf", false},             // overlong '/'
      {"\xe0\x80\xaf", false},         // overlong '/'
      {"\xf0\x80\x80\xaf", false},     // overlong '/'
      {"\xed\xa0\x80", false},         // surrogate U+D800
      {"\xf4\x90\x80\x80", false},     // past U+10FFFF
      {"\xf5\x80\x80\x80", false},     // no such lead byte
      {"\x80", false},                 // a lone continuation
      {"\xc3\x28", false},             // continuation missing
      {"\xff", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Printable(c.text));
    EXPECT_EQ(c.valid, IsValidUtf8(c.text));
  }
}

}  // namespace
}  // namespace tarvenholm
