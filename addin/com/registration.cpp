/*
 * Writes and removes the registry entries through which COM finds the class, its ProgID, its
 * interface and its type library. Keys builds the paths once, so RegisterServer and
 * UnregisterServer work on the same trees. Writing goes through SetText and removal through
 * DeleteTree, both in the 64-bit view; a failure in either throws from RaiseRegistry. Nothing is
 * rolled back, so entries handled before a failure stay as they are, and both operations can
 * simply be run again.
 */
#include "addin/com/registration.h"

#include "base/error.h"
#include "base/win32/system_error.h"
#include "base/win32/text_conversion.h"
#include "base/win32/unique_handle.h"
#include "tarvenholm.h"

namespace tarvenholm {

// A const at namespace scope is private to its file unless declared extern first, so this
// definition relies on the declaration in registration.h.
const wchar_t kProgId[] = L"Tarvenholm.Application";

namespace {

// The marshaler of oleautomation interfaces, described by a type library.
const wchar_t kAutomationMarshaler[] =
    L"{00020424-0000-0000-C000-000000000046}";
const wchar_t kTypeLibVersion[] = L"1.0";

std::wstring GuidText(REFGUID guid) {
  // The text form of a GUID is 38 characters with its braces, plus the terminator, so 40 is
  // enough.
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

// Registry functions return their error code instead of setting the last error, so the status is
// passed in. It ends up both in the message and as an HRESULT: access denied, 5, becomes
// 0x80070005.
[[noreturn]] void RaiseRegistry(const char* action, const std::wstring& path,
                                LONG status) {
  throw SystemError(ErrorKind::kIo,
                    std::string("Could not ") + action +
                        " HKEY_CLASSES_ROOT\\" + WideToUtf8(path) + ": " +
                        SystemMessage(status),
                    HRESULT_FROM_WIN32(static_cast<DWORD>(status)));
}

// Sets value `name` (null: the default value) of HKCR\`path`, creating the
// key as needed.
void SetText(const std::wstring& path, const wchar_t* name,
             const std::wstring& value) {
  UniqueHKey key;
  LONG status = RegCreateKeyExW(
      HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
      KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, key.Put(), nullptr);
  if (status != ERROR_SUCCESS) RaiseRegistry("create", path, status);
  // The size is in bytes and must include the terminator: L"1.0" takes (3 + 1) * 2 = 8.
  status = RegSetValueExW(
      key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS) RaiseRegistry("write", path, status);
}

// Deletes HKCR\`path` with everything below it.
void DeleteTree(const std::wstring& path) {
  UniqueHKey key;
  LONG status = RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0,
                              KEY_ALL_ACCESS | KEY_WOW64_64KEY, key.Put());
  if (status == ERROR_FILE_NOT_FOUND) return;
  if (status != ERROR_SUCCESS) RaiseRegistry("open", path, status);
  // With a null subkey this empties the key but leaves the key itself, which RegDeleteKeyExW
  // removes below.
  status = RegDeleteTreeW(key.Get(), nullptr);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    RaiseRegistry("delete", path, status);
  // A deleted key lingers until its last handle is closed, so the handle is given up first.
  key.Reset();
  status = RegDeleteKeyExW(HKEY_CLASSES_ROOT, path.c_str(), KEY_WOW64_64KEY, 0);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    RaiseRegistry("delete", path, status);
}

// Deletes HKCR\`path` when it holds neither subkeys nor values.
void DeleteIfEmpty(const std::wstring& path) {
  UniqueHKey key;
  LONG status = RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0,
                              KEY_READ | KEY_WOW64_64KEY, key.Put());
  // A key that is absent or cannot be opened is left alone without an error, unlike in DeleteTree.
  if (status != ERROR_SUCCESS) return;
  DWORD subkeys = 0, values = 0;
  status =
      RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr,
                       nullptr, &values, nullptr, nullptr, nullptr, nullptr);
  key.Reset();
  if (status == ERROR_SUCCESS && subkeys == 0 && values == 0) DeleteTree(path);
}

// Returns the part before the last separator, so C:\bin\a.dll gives C:\bin, and an empty string
// when there is no separator.
std::wstring Directory(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The initializers run in declaration order and build on each other: clsid must stay above
// class_key, and libid above typelib_key, which typelib_version_key extends.
struct Keys {
  std::wstring clsid = GuidText(CLSID_Application);
  std::wstring libid = GuidText(LIBID_Tarvenholm);
  std::wstring class_key = L"CLSID\\" + clsid;
  std::wstring progid_key = kProgId;
  std::wstring interface_key = L"Interface\\" + GuidText(IID__Application);
  std::wstring typelib_key = L"TypeLib\\" + libid;
  std::wstring typelib_version_key = typelib_key + L"\\" + kTypeLibVersion;
};

}  // namespace

// Existing values are overwritten, so registering from a new location moves the class and the type
// library to the new path.
void RegisterServer(const std::wstring& module_path) {
  const Keys keys;
  SetText(keys.class_key, nullptr, kProgId);
  SetText(keys.class_key + L"\\InprocServer32", nullptr, module_path);
  SetText(keys.class_key + L"\\InprocServer32", L"ThreadingModel",
          L"Apartment");
  SetText(keys.class_key + L"\\ProgID", nullptr, kProgId);
  SetText(keys.class_key + L"\\TypeLib", nullptr, keys.libid);
  SetText(keys.class_key + L"\\Version", nullptr, kTypeLibVersion);

  SetText(keys.progid_key, nullptr, kProgId);
  SetText(keys.progid_key + L"\\CLSID", nullptr, keys.clsid);

  SetText(keys.interface_key, nullptr, L"_Application");
  SetText(keys.interface_key + L"\\ProxyStubClsid32", nullptr,
          kAutomationMarshaler);
  SetText(keys.interface_key + L"\\TypeLib", nullptr, keys.libid);
  SetText(keys.interface_key + L"\\TypeLib", L"Version", kTypeLibVersion);

  SetText(keys.typelib_version_key, nullptr,
          L"Mass props with center of volume.");
  SetText(keys.typelib_version_key + L"\\0\\win64", nullptr, module_path);
  SetText(keys.typelib_version_key + L"\\FLAGS", nullptr, L"0");
  SetText(keys.typelib_version_key + L"\\HELPDIR", nullptr,
          Directory(module_path));
}

void UnregisterServer() {
  const Keys keys;
  DeleteTree(keys.class_key);
  DeleteTree(keys.progid_key);
  DeleteTree(keys.interface_key);
  // Only this version's subtree goes, not the whole library key.
  DeleteTree(keys.typelib_version_key);
  // Another version of the library may still be registered under it.
  DeleteIfEmpty(keys.typelib_key);
}

}  // namespace tarvenholm
