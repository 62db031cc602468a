// The Windows settings store, beside the INI store of the other platforms:
// the per-user settings in the registry,
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<app>\<section>,
// one REG_SZ value per key, the place the classic per-user application
// settings functions use. The add-in module and the Windows console host
// share it. Its errors carry the registry's code (a SystemError), which the
// COM boundary hands the host.

#ifndef TARVENHOLM_ADDIN_WIN32_REGISTRY_SETTINGS_STORE_H_
#define TARVENHOLM_ADDIN_WIN32_REGISTRY_SETTINGS_STORE_H_

#include <optional>
#include <string>

#include "addin/settings_store.h"

namespace tarvenholm {

class RegistrySettingsStore : public SettingsStore {
 public:
  // An absent section or value is nothing. A value that cannot be read, or
  // that is not text, raises kIo naming the value and the cause.
  std::optional<std::string> GetSetting(const std::string& app,
                                        const std::string& section,
                                        const std::string& key) override;
  // Creates the section as needed. Raises kIo naming the value and the
  // system's message when the registry refuses.
  void SaveSetting(const std::string& app, const std::string& section,
                   const std::string& key, const std::string& value) override;
};

// "HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<app>\<section>".
std::string SettingsKeyName(const std::string& app, const std::string& section);

}  // namespace tarvenholm

#endif  // TARVENHOLM_ADDIN_WIN32_REGISTRY_SETTINGS_STORE_H_
