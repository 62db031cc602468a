// Moving the five settings between PublicVars and the per-user store:
// application "Quorvel", section "Startup", keys Lightweight, Suppressed,
// CoordSys, Units and Decimals, each the decimal text of a 16-bit integer.

#ifndef TARVENHOLM_ADDIN_SETTINGS_H_
#define TARVENHOLM_ADDIN_SETTINGS_H_

#include <cstdint>
#include <string>

#include "addin/settings_store.h"
#include "ui/public_vars.h"

namespace tarvenholm {

extern const char kSettingsApp[];      // "Quorvel"
extern const char kSettingsSection[];  // "Startup"

// Reads the keys in order, each stored before the next is read; an absent
// key gives its default (0, 0, 0, 2, 4). A stored text that is not a number
// raises kTypeMismatch and one outside -32768..32767 kOverflow, at that key.
void LoadSettings(SettingsStore& store, PublicVars& vars,
                  const std::string& decimal_symbol);
// Writes all five keys in order; a failed write stops at that key.
void SaveSettings(SettingsStore& store, const PublicVars& vars);

// Text to number: blanks, an optional sign, digits with at most one decimal
// symbol, blanks; rounded half to even.
int16_t SettingTextToInt16(const std::string& text,
                           const std::string& decimal_symbol);
// "-1", "0", "32767": no plus sign, blanks or leading zeros.
std::string Int16ToSettingText(int16_t value);

}  // namespace tarvenholm

#endif  // TARVENHOLM_ADDIN_SETTINGS_H_
