// Helpers for tests that look at what code wrote to the registry: a
// snapshot of every value under a key, and deleting a key with everything
// below it.

#ifndef TARVENHOLM_BASE_WIN32_TESTING_REGISTRY_SNAPSHOT_H_
#define TARVENHOLM_BASE_WIN32_TESTING_REGISTRY_SNAPSHOT_H_

#include <map>
#include <string>

#include "base/win32/windows_api.h"

namespace tarvenholm {

// Every value under `root`\`path` and its subkeys, read in the 64-bit view:
// "sub\key|name" to "type:hex bytes". Empty when the key is absent.
using RegistrySnapshot = std::map<std::string, std::string>;
RegistrySnapshot SnapshotKey(HKEY root, const std::wstring& path);

// Deletes `root`\`path` and everything below it, if present.
void DeleteKeyTree(HKEY root, const std::wstring& path);

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_WIN32_TESTING_REGISTRY_SNAPSHOT_H_
