// The per-user settings store, addressed by application, section and key,
// holding text values.

#ifndef TARVENHOLM_ADDIN_SETTINGS_STORE_H_
#define TARVENHOLM_ADDIN_SETTINGS_STORE_H_

#include <optional>
#include <string>

namespace tarvenholm {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, or nothing when the key is absent. Raises kIo when the
  // store exists but cannot be read.
  virtual std::optional<std::string> GetSetting(const std::string& app,
                                                const std::string& section,
                                                const std::string& key) = 0;
  // Replaces or creates the value. Raises kIo naming the place and the cause
  // when the store cannot be written.
  virtual void SaveSetting(const std::string& app, const std::string& section,
                           const std::string& key,
                           const std::string& value) = 0;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_ADDIN_SETTINGS_STORE_H_
