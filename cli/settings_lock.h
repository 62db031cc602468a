// An exclusive lock on the stored settings for `tarvenholm options`, held
// from loading them to saving them, so that two runs at once take turns and
// each keeps the other's change to a different key.
//
// Where the settings are an INI file, the lock is an advisory flock(2) on a
// file beside it, "<settings file>.lock", made (with its folder) when
// missing and left in place afterwards: removing it would let a later run
// lock a new file while an earlier one still holds the old. On Windows the
// settings are the registry's, where the console host keeps no file of its
// own; there the lock holds nothing.

#ifndef TARVENHOLM_CLI_SETTINGS_LOCK_H_
#define TARVENHOLM_CLI_SETTINGS_LOCK_H_

#include <string>

namespace tarvenholm {

class SettingsLock {
 public:
  // Waits until no other run holds the lock for `settings_path`. Raises kIo
  // naming the lock file and the system's cause when it cannot be taken.
  explicit SettingsLock(const std::string& settings_path);
  // Lets the next run go on.
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

 private:
  int descriptor_ = -1;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_SETTINGS_LOCK_H_
