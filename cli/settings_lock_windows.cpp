#include "cli/settings_lock.h"

namespace tarvenholm {

// The registry store writes each value on its own, and no file of the
// console host's stands beside it: nothing to lock.
SettingsLock::SettingsLock(const std::string&) {}

SettingsLock::~SettingsLock() = default;

}  // namespace tarvenholm
