// The conversion of stored settings text to a 16-bit integer. Any text gives
// a number or one of the two conversion errors; blanks around a number do
// not change it; text without a digit is never a number; and the text form
// of every result reads back as that result.

#include <string>

#include "addin/settings.h"
#include "base/error.h"
#include "fuzz/targets.h"

namespace tarvenholm {
namespace fuzz {

namespace {

enum class Outcome { kNumber, kTypeMismatch, kOverflow };

Outcome Convert(const std::string& text, const std::string& symbol,
                int16_t& value) {
  try {
    value = SettingTextToInt16(text, symbol);
    return Outcome::kNumber;
  } catch (const Error& e) {
    if (e.kind() == ErrorKind::kTypeMismatch) return Outcome::kTypeMismatch;
    if (e.kind() == ErrorKind::kOverflow) return Outcome::kOverflow;
    Violated("SettingTextToInt16(\"" + text + "\") raised: " + e.what());
  }
}

}  // namespace

int SettingTextOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kSymbols[] = {".", ",", "", "::"};
  const std::string symbol = kSymbols[data[0] % 4];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string what =
      "SettingTextToInt16(\"" + text + "\", \"" + symbol + "\")";

  int16_t value = 0;
  const Outcome outcome = Convert(text, symbol, value);

  int16_t padded_value = 0;
  const Outcome padded = Convert(" \t" + text + "\t ", symbol, padded_value);
  if (padded != outcome ||
      (outcome == Outcome::kNumber && padded_value != value))
    Violated(what + " changes when blanks surround it");

  if (text.find_first_of("0123456789") == std::string::npos &&
      outcome != Outcome::kTypeMismatch)
    Violated(what + " read a number from text without digits");

  if (outcome == Outcome::kNumber) {
    const std::string written = Int16ToSettingText(value);
    int16_t again = 0;
    if (Convert(written, symbol, again) != Outcome::kNumber || again != value)
      Violated(what + ": its text form \"" + written + "\" does not read back");
  }
  return 0;
}

}  // namespace fuzz
}  // namespace tarvenholm
