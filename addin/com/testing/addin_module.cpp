/*
 * Loads the add-in module for tests, looks up its exports and builds the fake host application
 * they connect to. An AddinModule either has all four exports or fails to construct, so its
 * methods can call them without a check.
 */
#include "addin/com/testing/addin_module.h"

#include <string>

#include "base/error.h"
#include "base/win32/module_export.h"
#include "base/win32/system_error.h"
#include "base/win32/text_conversion.h"

namespace tarvenholm {
namespace {

// Turns a missing export into an error naming it, so the constructor never stores a null pointer.
template <typename T>
T Export(HMODULE module, const char* name) {
  T address = ExportOf<T>(module, name);
  if (!address)
    throw Error(ErrorKind::kIo,
                std::string("The module lacks the export ") + name);
  return address;
}

}  // namespace

std::wstring WindowsPath(const std::string& unix_path) {
  std::wstring path = L"Z:" + Utf8ToWide(unix_path);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

AddinModule::AddinModule(const std::wstring& path)
    : path_(path), module_(LoadLibraryW(path.c_str())) {
  if (!module_)
    throw Error(ErrorKind::kIo, "Could not load " + WideToUtf8(path) + ": " +
                                    SystemMessage(GetLastError()));
  // The pointers are valid only while module_ keeps the library loaded.
  register_ = Export<Simple>(module_.Get(), "DllRegisterServer");
  unregister_ = Export<Simple>(module_.Get(), "DllUnregisterServer");
  can_unload_ = Export<Simple>(module_.Get(), "DllCanUnloadNow");
  get_class_object_ =
      Export<GetClassObject>(module_.Get(), "DllGetClassObject");
}

ComPtr<FakeDispatch> MakeFakeHostApplication() {
  ComPtr<FakeDispatch> host = FakeDispatch::Create(true);
  host->ReturnsBoolean("SetAddinCallbackInfo", true);
  host->ReturnsLong("AddMenu", 1);
  // SetAddinCallbackInfo and the calls below are the ones connecting and disconnecting make; a
  // test overrides one with Fails.
  host->ReturnsBoolean("AddMenuItem2", true);
  host->ReturnsBoolean("RemoveMenu", true);
  return host;
}

}  // namespace tarvenholm
