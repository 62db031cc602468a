/*
 * Reads a registry tree into a flat map by recursion, and deletes whole trees, in the 64-bit view.
 * SnapshotKey opens the top key and starts Snapshot with an empty prefix; each level records its
 * values, then opens its subkeys and descends with a longer prefix. What cannot be read is left
 * out without an error.
 */
#include "base/win32/testing/registry_snapshot.h"

#include <cstdio>
#include <vector>

#include "base/win32/text_conversion.h"
#include "base/win32/unique_handle.h"

namespace tarvenholm {
namespace {

void Snapshot(HKEY key, const std::string& prefix, RegistrySnapshot& snapshot) {
  DWORD subkeys = 0, values = 0, max_subkey = 0, max_name = 0, max_data = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &max_subkey,
                       nullptr, &values, &max_name, &max_data, nullptr,
                       nullptr) != ERROR_SUCCESS)
    return;
  // Gives a key without values an entry of its own, so that creating or removing an empty key
  // changes the map.
  snapshot[prefix + "|<key>"] = "";
  for (DWORD i = 0; i < values; ++i) {
    // The reported maximum leaves out the terminating null, which the call needs room for.
    std::vector<wchar_t> name(max_name + 2);
    std::vector<BYTE> data(max_data + 2);
    DWORD name_length = static_cast<DWORD>(name.size());
    DWORD data_length = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueW(key, i, name.data(), &name_length, nullptr, &type,
                      data.data(), &data_length) != ERROR_SUCCESS)
      continue;
    // A REG_DWORD of 1 becomes "4:01000000": the type number, then the bytes as stored.
    std::string text = std::to_string(type) + ":";
    for (DWORD b = 0; b < data_length; ++b) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", data[b]);
      text += hex;
    }
    snapshot[prefix + "|" + WideToUtf8(name.data(), name_length)] = text;
  }
  for (DWORD i = 0; i < subkeys; ++i) {
    std::vector<wchar_t> name(max_subkey + 2);
    DWORD name_length = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(key, i, name.data(), &name_length, nullptr, nullptr,
                      nullptr, nullptr) != ERROR_SUCCESS)
      continue;
    UniqueHKey child;
    if (RegOpenKeyExW(key, name.data(), 0, KEY_READ | KEY_WOW64_64KEY,
                      child.Put()) != ERROR_SUCCESS)
      continue;
    Snapshot(child.Get(), prefix + "\\" + WideToUtf8(name.data(), name_length),
             snapshot);
  }
}

}  // namespace

RegistrySnapshot SnapshotKey(HKEY root, const std::wstring& path) {
  RegistrySnapshot snapshot;
  UniqueHKey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                    key.Put()) == ERROR_SUCCESS)
    Snapshot(key.Get(), "", snapshot);
  return snapshot;
}

void DeleteKeyTree(HKEY root, const std::wstring& path) {
  UniqueHKey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                    key.Put()) != ERROR_SUCCESS)
    return;
  // A null subkey empties the key but keeps the key itself, so RegDeleteKeyExW has to follow.
  RegDeleteTreeW(key.Get(), nullptr);
  // A deleted key lingers while a handle to it is open, so this one is closed first.
  key.Reset();
  RegDeleteKeyExW(root, path.c_str(), KEY_WOW64_64KEY, 0);
}

}  // namespace tarvenholm
