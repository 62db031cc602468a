/*
 * Converts settings between 16-bit integers and stored text, and moves them between PublicVars and
 * a SettingsStore. One table ties each key to its field and default; loading and saving both walk
 * it, so they agree on names and order. The parser reports its outcome as a code instead of
 * throwing, which lets the plain conversion and the loader word their own errors. Loading assigns
 * each field as soon as its text is parsed, so an error partway leaves the earlier fields changed.
 */
#include "addin/settings.h"

#include <optional>

#include "base/error.h"

namespace tarvenholm {

const char kSettingsApp[] = "Quorvel";
const char kSettingsSection[] = "Startup";

namespace {

// The member pointer lets one loop reach a different PublicVars field for each key. The default
// applies on loading only; saving writes whatever the field holds.
struct SettingKey {
  const char* key;
  int16_t PublicVars::*global;
  int16_t default_value;
};

// The keys in the order they are read and written.
const SettingKey kKeys[] = {
    {"Lightweight", &PublicVars::UseLightweight, 0},
    {"Suppressed", &PublicVars::UseSuppressed, 0},
    {"CoordSys", &PublicVars::ShowCoordSys, 0},
    {"Units", &PublicVars::UnitsIndex, 2},
    {"Decimals", &PublicVars::DecimalPlaces, 4},
};

enum class Parse { kNumber, kNotANumber, kOutOfRange };

// Only space and tab count as blanks, so a line feed or a NUL in a stored text makes it not a
// number.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads blanks, an optional sign, digits with at most one decimal symbol and
// blanks, and rounds the number to the nearest integer, halves to even.
Parse ParseSetting(const std::string& text, const std::string& symbol,
                   int16_t& value) {
  size_t i = 0;
  const size_t end = text.size();
  while (i < end && IsBlank(text[i])) ++i;
  // Blanks are not skipped after the sign, so "- 3" is rejected.
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Digits are gathered as text, which keeps rounding exact for a fraction of any length, with no
  // floating-point error.
  std::string integer;
  std::string fraction;
  bool in_fraction = false;
  // The symbol may be several bytes long. A second symbol ends the loop, so "1.2.3" stops at ".3"
  // and fails the check below. An empty symbol has to be excluded, since it would match anywhere.
  while (i < end) {
    if (IsDigit(text[i])) {
      (in_fraction ? fraction : integer) += text[i];
      ++i;
    } else if (!in_fraction && !symbol.empty() &&
               text.compare(i, symbol.size(), symbol) == 0) {
      in_fraction = true;
      i += symbol.size();
    } else {
      break;
    }
  }
  while (i < end && IsBlank(text[i])) ++i;
  // One digit on either side of the symbol is enough: "3." and ".6" pass, "." and "-" do not.
  if (i != end || (integer.empty() && fraction.empty()))
    return Parse::kNotANumber;

  // Leading zeros go first so that the length test counts significant digits. At most five remain,
  // which std::stoll can always hold.
  const size_t first = integer.find_first_not_of('0');
  integer = first == std::string::npos ? "" : integer.substr(first);
  if (integer.size() > 5) return Parse::kOutOfRange;
  int64_t magnitude = integer.empty() ? 0 : std::stoll(integer);
  if (!fraction.empty()) {
    const bool rest_zero =
        fraction.find_first_not_of('0', 1) == std::string::npos;
    // Rounds up above a half, and at exactly a half only when the integer part is odd: 2.5 stays
    // 2, 3.5 becomes 4, and 0.50001 becomes 1.
    if (fraction[0] > '5' || (fraction[0] == '5' && !rest_zero) ||
        (fraction[0] == '5' && rest_zero && magnitude % 2 == 1)) {
      ++magnitude;
    }
  }
  const int64_t number = negative ? -magnitude : magnitude;
  // The range is tested after rounding: 32767.5 becomes 32768 and is refused, while -32768.5
  // rounds to the even -32768 and fits.
  if (number < INT16_MIN || number > INT16_MAX) return Parse::kOutOfRange;
  value = static_cast<int16_t>(number);
  return Parse::kNumber;
}

// A stored value quoted for a message: control characters, which a file
// edited by hand may hold (a NUL would end the message there), as \xNN.
std::string Quoted(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass as control characters;
    // the cast keeps UTF-8 text unescaped.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int16_t SettingTextToInt16(const std::string& text,
                           const std::string& decimal_symbol) {
  int16_t value = 0;
  switch (ParseSetting(text, decimal_symbol, value)) {
    case Parse::kNumber:
      return value;
    case Parse::kNotANumber:
      throw Error(ErrorKind::kTypeMismatch,
                  "Type mismatch: \"" + text + "\" is not a number.");
    case Parse::kOutOfRange:
      break;
  }
  throw Error(ErrorKind::kOverflow,
              "Overflow: \"" + text +
                  "\" does not fit a 16-bit integer (-32768 to 32767).");
}

std::string Int16ToSettingText(int16_t value) { return std::to_string(value); }

void LoadSettings(SettingsStore& store, PublicVars& vars,
                  const std::string& decimal_symbol) {
  for (const SettingKey& k : kKeys) {
    const std::optional<std::string> stored =
        store.GetSetting(kSettingsApp, kSettingsSection, k.key);
    // A default takes the same path as a stored text. It is a plain integer, so the decimal symbol
    // does not affect it.
    const std::string text =
        stored ? *stored : Int16ToSettingText(k.default_value);
    int16_t value = 0;
    switch (ParseSetting(text, decimal_symbol, value)) {
      case Parse::kNumber:
        vars.*k.global = value;
        // Continues the for loop with the next key; the other two cases leave by throwing.
        continue;
      case Parse::kNotANumber:
        throw Error(ErrorKind::kTypeMismatch,
                    std::string("Type mismatch loading the setting ") +
                        kSettingsApp + "\\" + kSettingsSection + "\\" + k.key +
                        ": " + Quoted(text) + " is not a number.");
      case Parse::kOutOfRange:
        throw Error(ErrorKind::kOverflow,
                    std::string("Overflow loading the setting ") +
                        kSettingsApp + "\\" + kSettingsSection + "\\" + k.key +
                        ": " + Quoted(text) +
                        " does not fit a 16-bit integer (-32768 to 32767).");
    }
  }
}

// Fields are written even when unchanged, and an exception from the store leaves the keys before
// it saved.
void SaveSettings(SettingsStore& store, const PublicVars& vars) {
  for (const SettingKey& k : kKeys) {
    store.SaveSetting(kSettingsApp, kSettingsSection, k.key,
                      Int16ToSettingText(vars.*k.global));
  }
}

}  // namespace tarvenholm
