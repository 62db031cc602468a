// Helpers for tests that drive Tarvenholm.dll as the host does: the module
// loaded by path with its four exports, a COM apartment and a fake host
// application object. Snapshots of registry keys, which these tests take
// too, are in base/win32/testing/registry_snapshot.h.

#ifndef TARVENHOLM_ADDIN_COM_TESTING_ADDIN_MODULE_H_
#define TARVENHOLM_ADDIN_COM_TESTING_ADDIN_MODULE_H_

#include <string>

#include "base/win32/com_ptr.h"
#include "base/win32/testing/registry_snapshot.h"
#include "base/win32/unique_handle.h"
#include "host/com/testing/fake_dispatch.h"

namespace tarvenholm {

// "Z:\work\build\bin\Tarvenholm.dll" for "/work/build/bin/Tarvenholm.dll":
// Wine maps the Unix root to drive Z:.
std::wstring WindowsPath(const std::string& unix_path);

// Initializes COM on this thread as a single-threaded apartment, as the
// host's user-interface thread is.
class ComApartment {
 public:
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() { CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

class AddinModule {
 public:
  // Loads the module at `path`; raises kIo when it cannot be loaded or
  // lacks an export.
  explicit AddinModule(const std::wstring& path);

  const std::wstring& path() const { return path_; }
  HMODULE handle() const { return module_.Get(); }

  HRESULT DllRegisterServer() const { return register_(); }
  HRESULT DllUnregisterServer() const { return unregister_(); }
  HRESULT DllCanUnloadNow() const { return can_unload_(); }
  HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) const {
    return get_class_object_(clsid, iid, object);
  }

 private:
  using Simple = HRESULT(STDAPICALLTYPE*)();
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

  std::wstring path_;
  UniqueHModule module_;
  Simple register_ = nullptr;
  Simple unregister_ = nullptr;
  Simple can_unload_ = nullptr;
  GetClassObject get_class_object_ = nullptr;
};

// A host application object that offers the host application interface and
// answers SetAddinCallbackInfo, AddMenuItem2 and RemoveMenu with True and
// AddMenu with 1, recording each call.
ComPtr<FakeDispatch> MakeFakeHostApplication();

}  // namespace tarvenholm

#endif  // TARVENHOLM_ADDIN_COM_TESTING_ADDIN_MODULE_H_
