// The four entry points of the in-process server.

#include "addin/com/com_application.h"
#include "addin/com/module.h"
#include "addin/com/registration.h"
#include "host/com/com_error.h"
#include "tarvenholm.h"

using tarvenholm::HResultFromCurrentException;

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  try {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_Application))
      return CLASS_E_CLASSNOTAVAILABLE;
    // This takes a reference for the caller through AddRef, which raises the module's object count
    // until the caller releases the factory.
    return tarvenholm::TheClassFactory().QueryInterface(iid, object);
  } catch (...) {
    return HResultFromCurrentException();
  }
}

// S_FALSE keeps the module loaded. Both answers are success codes, so callers must compare with
// S_OK and not use SUCCEEDED.
STDAPI DllCanUnloadNow() {
  try {
    return tarvenholm::ModuleCanUnload() ? S_OK : S_FALSE;
  } catch (...) {
    return HResultFromCurrentException();
  }
}

// Exceptions must not cross this C interface, so a failed registration comes back as an HRESULT.
STDAPI DllRegisterServer() {
  try {
    tarvenholm::RegisterServer(tarvenholm::ModulePath());
    return S_OK;
  } catch (...) {
    return HResultFromCurrentException();
  }
}

STDAPI DllUnregisterServer() {
  try {
    tarvenholm::UnregisterServer();
    return S_OK;
  } catch (...) {
    return HResultFromCurrentException();
  }
}
