// A stand-in for Tarvenholm.dll whose registration fails, so the tests can
// see what the setup program leaves behind when registering does not work.
// Unregistering succeeds and changes nothing.

// clang-format off
#include <windows.h>
// clang-format on

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer() {
  return E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer() {
  return S_OK;
}
