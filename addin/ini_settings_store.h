// The settings store as an INI file, for Linux and other systems without a
// registry: one "[section]" line per section and "key=value" lines below it.
// Sections and keys are matched without regard to case; blank lines and
// lines starting with ';' or '#' are comments. A write keeps every other
// line of the file as it was, and replaces the file whole, as AtomicFile
// does (base/atomic_file.h): a failed write never leaves a half-written
// file, and a link to the file is written through.

#ifndef TARVENHOLM_ADDIN_INI_SETTINGS_STORE_H_
#define TARVENHOLM_ADDIN_INI_SETTINGS_STORE_H_

#include <optional>
#include <string>

#include "addin/settings_store.h"

namespace tarvenholm {

class IniSettingsStore : public SettingsStore {
 public:
  // Each application's settings in its own file, at DefaultPath(app).
  IniSettingsStore() = default;
  // Every application's settings in the one file at `path`.
  explicit IniSettingsStore(std::string path) : path_(std::move(path)) {}
  // As above, writing through `temporary_path` instead of a fresh name
  // beside the file, so tests can make that step fail (AtomicFile).
  IniSettingsStore(std::string path, std::string temporary_path)
      : path_(std::move(path)), temporary_path_(std::move(temporary_path)) {}

  // `${XDG_CONFIG_HOME:-$HOME/.config}/<app>/settings.ini`. An empty or
  // relative XDG_CONFIG_HOME counts as unset. Raises kIo when neither
  // variable gives a folder.
  static std::string DefaultPath(const std::string& app);

  // A missing file reads as empty and is not created. Raises kIo naming the
  // path and the cause when the file cannot be read, or when a folder
  // stands at its path.
  std::optional<std::string> GetSetting(const std::string& app,
                                        const std::string& section,
                                        const std::string& key) override;
  // Creates the file and its folder as needed. Raises kIo naming the path
  // and the cause when either cannot be written (for the file, AtomicFile's
  // "PATH: cannot write the settings file: CAUSE."), and kBadInput for a
  // section, key or value that a line of the file cannot hold.
  void SaveSetting(const std::string& app, const std::string& section,
                   const std::string& key, const std::string& value) override;

  // The file that holds the settings of `app`.
  std::string PathFor(const std::string& app) const;

 private:
  std::string path_;
  std::string temporary_path_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_ADDIN_INI_SETTINGS_STORE_H_
