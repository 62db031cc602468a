/*
 * Keeps settings as UTF-16 text values under the current user's registry hive, while callers pass
 * and receive UTF-8. Each call builds the subkey path, opens the key with only the access it needs
 * and keeps nothing afterwards, so a read sees the registry as it stands. An absent section or
 * value gives an empty optional; other registry failures go through one helper that raises the
 * error with a Windows code.
 */
#include "addin/win32/registry_settings_store.h"

#include <vector>

#include "base/error.h"
#include "base/win32/system_error.h"
#include "base/win32/text_conversion.h"
#include "base/win32/unique_handle.h"

namespace tarvenholm {
namespace {

const char kSettingsRoot[] = "Software\\VB and VBA Program Settings\\";

std::wstring SubKey(const std::string& app, const std::string& section) {
  return Utf8ToWide(kSettingsRoot + app + "\\" + section);
}

// The cause must end with its own full stop, as none is added here. It is separate from the code
// because a value of the wrong type is refused although the registry call itself succeeded.
[[noreturn]] void RaiseIo(const char* action, const std::string& app,
                          const std::string& section, const std::string& key,
                          const std::string& cause, LONG code) {
  throw SystemError(ErrorKind::kIo,
                    std::string("Could not ") + action + " the setting " +
                        SettingsKeyName(app, section) + "\\" + key + ": " +
                        cause,
                    HRESULT_FROM_WIN32(static_cast<DWORD>(code)));
}

}  // namespace

std::string SettingsKeyName(const std::string& app,
                            const std::string& section) {
  return "HKEY_CURRENT_USER\\" + std::string(kSettingsRoot) + app + "\\" +
         section;
}

std::optional<std::string> RegistrySettingsStore::GetSetting(
    const std::string& app, const std::string& section,
    const std::string& key) {
  UniqueHKey section_key;
  LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, SubKey(app, section).c_str(),
                              0, KEY_QUERY_VALUE, section_key.Put());
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS)
    RaiseIo("read", app, section, key, SystemMessage(status), status);
  std::wstring name = Utf8ToWide(key);
  // The size is asked for first and the text read second; if another writer enlarges the value in
  // between, the loop measures again.
  for (;;) {
    DWORD type = 0, size = 0;
    status = RegQueryValueExW(section_key.Get(), name.c_str(), nullptr, &type,
                              nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS)
      RaiseIo("read", app, section, key, SystemMessage(status), status);
    if (type != REG_SZ)
      RaiseIo("read", app, section, key, "the value is not text.",
              ERROR_INVALID_DATA);
    // The size counts bytes. The extra element keeps the buffer from being empty when size is 0,
    // since a null data pointer would only query the size again.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegQueryValueExW(section_key.Get(), name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(text.data()), &bytes);
    if (status == ERROR_MORE_DATA) continue;  // it grew in between
    if (status != ERROR_SUCCESS)
      RaiseIo("read", app, section, key, SystemMessage(status), status);
    // Stored text may or may not end in a zero, so trailing ones are dropped: "-1" arrives as 6
    // bytes, 3 characters, and leaves length 2.
    size_t length = bytes / sizeof(wchar_t);
    while (length > 0 && text[length - 1] == L'\0') --length;
    return WideToUtf8(text.data(), length);
  }
}

void RegistrySettingsStore::SaveSetting(const std::string& app,
                                        const std::string& section,
                                        const std::string& key,
                                        const std::string& value) {
  UniqueHKey section_key;
  LONG status =
      RegCreateKeyExW(HKEY_CURRENT_USER, SubKey(app, section).c_str(), 0,
                      nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      section_key.Put(), nullptr);
  if (status != ERROR_SUCCESS)
    RaiseIo("write", app, section, key, SystemMessage(status), status);
  std::wstring text = Utf8ToWide(value);
  // The size is in bytes and must include the terminating zero: "-1" takes (2 + 1) * 2 = 6.
  status =
      RegSetValueExW(section_key.Get(), Utf8ToWide(key).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS)
    RaiseIo("write", app, section, key, SystemMessage(status), status);
}

}  // namespace tarvenholm
