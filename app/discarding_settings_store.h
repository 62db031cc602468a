// A settings store that reads through to another and drops every write:
// `tarvenholm measure` hands it to the add-in so that a run's flags, or the
// defaults of a missing file, never reach the user's settings.

#ifndef TARVENHOLM_APP_DISCARDING_SETTINGS_STORE_H_
#define TARVENHOLM_APP_DISCARDING_SETTINGS_STORE_H_

#include <optional>
#include <string>

#include "addin/settings_store.h"

namespace tarvenholm {

class DiscardingSettingsStore : public SettingsStore {
 public:
  explicit DiscardingSettingsStore(SettingsStore& source) : source_(source) {}

  std::optional<std::string> GetSetting(const std::string& app,
                                        const std::string& section,
                                        const std::string& key) override {
    return source_.GetSetting(app, section, key);
  }
  void SaveSetting(const std::string&, const std::string&, const std::string&,
                   const std::string&) override {}

 private:
  SettingsStore& source_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_DISCARDING_SETTINGS_STORE_H_
