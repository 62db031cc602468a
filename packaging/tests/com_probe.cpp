// Creates the add-in's class by the class identifier given on the command
// line, as the host does, asks it for the host's add-in interface and prints
// the path of the module COM loaded. Exit status 0 only when all of it works.

// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <cstdio>

namespace {

// The host's add-in interface.
const IID kSwAddin = {0xDA306A0D,
                      0xEAC5,
                      0x4406,
                      {0x86, 0x10, 0xB1, 0xDA, 0x80, 0x5D, 0x92, 0x70}};

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "com_probe: %s failed: 0x%08lX\n", what,
               static_cast<unsigned long>(hr));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: com_probe {CLSID}\n");
    return 2;
  }
  wchar_t text[64] = L"";
  if (!MultiByteToWideChar(CP_ACP, 0, argv[1], -1, text, 64)) {
    return Fail("MultiByteToWideChar", HRESULT_FROM_WIN32(GetLastError()));
  }
  CLSID clsid;
  HRESULT hr = CLSIDFromString(text, &clsid);
  if (FAILED(hr)) return Fail("CLSIDFromString", hr);
  hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return Fail("CoInitializeEx", hr);
  int status = 0;
  IUnknown* object = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                        reinterpret_cast<void**>(&object));
  if (FAILED(hr)) {
    status = Fail("CoCreateInstance", hr);
  } else {
    IUnknown* addin = nullptr;
    hr = object->QueryInterface(kSwAddin, reinterpret_cast<void**>(&addin));
    if (FAILED(hr)) {
      status = Fail("QueryInterface(SwAddin)", hr);
    } else {
      addin->Release();
      wchar_t path[MAX_PATH] = L"";
      HMODULE module = GetModuleHandleW(L"Tarvenholm.dll");
      if (!module || !GetModuleFileNameW(module, path, MAX_PATH)) {
        status = Fail("GetModuleFileName", HRESULT_FROM_WIN32(GetLastError()));
      } else {
        std::printf("%ls\n", path);
      }
    }
    object->Release();
  }
  CoUninitialize();
  return status;
}
