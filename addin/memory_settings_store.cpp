/*
 * Keeps settings in a map under one combined, lower-case address per value. SaveSetting also logs
 * what it stored and can raise an error on a chosen call, while Set fills the map without touching
 * the log or the countdown.
 */
#include "addin/memory_settings_store.h"

#include <cctype>

#include "base/error.h"

namespace tarvenholm {

std::string MemorySettingsStore::Address(const std::string& app,
                                         const std::string& section,
                                         const std::string& key) {
  // The line breaks keep the parts apart: "ab" with "c" must not give the same address as "a" with
  // "bc".
  std::string address = app + '\n' + section + '\n' + key;
  for (char& c : address)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return address;
}

std::optional<std::string> MemorySettingsStore::GetSetting(
    const std::string& app, const std::string& section,
    const std::string& key) {
  const auto found = values_.find(Address(app, section, key));
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void MemorySettingsStore::SaveSetting(const std::string& app,
                                      const std::string& section,
                                      const std::string& key,
                                      const std::string& value) {
  // After FailWrite(2) the first call counts down to 1 and stores; the second reaches 0 and raises
  // before anything is stored. At 0 the countdown is off, so later calls succeed.
  if (writes_until_failure_ > 0 && --writes_until_failure_ == 0) {
    throw Error(ErrorKind::kIo, "Cannot write the setting " + app + "\\" +
                                    section + "\\" + key +
                                    ": the store refused the write.");
  }
  values_[Address(app, section, key)] = value;
  writes_.push_back({app, section, key, value});
}

void MemorySettingsStore::Set(const std::string& app,
                              const std::string& section,
                              const std::string& key,
                              const std::string& value) {
  values_[Address(app, section, key)] = value;
}

void MemorySettingsStore::FailWrite(int n) { writes_until_failure_ = n; }

}  // namespace tarvenholm
