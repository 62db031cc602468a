// A settings store in memory for tests: it records each write and can be
// told to refuse one.

#ifndef TARVENHOLM_ADDIN_MEMORY_SETTINGS_STORE_H_
#define TARVENHOLM_ADDIN_MEMORY_SETTINGS_STORE_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "addin/settings_store.h"

namespace tarvenholm {

class MemorySettingsStore : public SettingsStore {
 public:
  struct Write {
    std::string app;
    std::string section;
    std::string key;
    std::string value;
  };

  // Application, section and key are matched without regard to case, as the
  // registry does.
  std::optional<std::string> GetSetting(const std::string& app,
                                        const std::string& section,
                                        const std::string& key) override;
  // Raises kIo for the write chosen with FailWrite; otherwise stores the
  // value and records the write.
  void SaveSetting(const std::string& app, const std::string& section,
                   const std::string& key, const std::string& value) override;

  // Sets a value without recording a write.
  void Set(const std::string& app, const std::string& section,
           const std::string& key, const std::string& value);
  // Makes the `n`th call of SaveSetting from now (1 for the next) raise
  // kIo and store nothing; 0 fails none.
  void FailWrite(int n);

  // The successful writes, in order.
  const std::vector<Write>& writes() const { return writes_; }
  // How many values the store holds.
  size_t size() const { return values_.size(); }

 private:
  static std::string Address(const std::string& app, const std::string& section,
                             const std::string& key);
  std::map<std::string, std::string> values_;
  std::vector<Write> writes_;
  int writes_until_failure_ = 0;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_ADDIN_MEMORY_SETTINGS_STORE_H_
