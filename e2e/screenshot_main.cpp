// Opens both dialogs of Tarvenholm.dll on a sample boat, as the host would,
// for the screenshots of the documentation. For each dialog it writes
// "<left> <top> <width> <height>" of the window on the screen to
// <folder>/<name>.rect once the window is drawn, then keeps the window
// running until <folder>/<name>.done appears. It refuses to run when Wine
// has no Marlett font, without which the caption buttons are drawn wrong.
//
//   tarvenholm_screenshots.exe <folder>

#include <cstdio>
#include <string>

#include "base/win32/module_export.h"
#include "base/win32/text_conversion.h"
#include "e2e/host_dispatch.h"
#include "host/sim/testing/sim_document_builder.h"
#include "ui/win32/testing/window_driver.h"

namespace tarvenholm {
namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "tarvenholm_screenshots: %s\n", what);
  return 1;
}

// Windows draws the caption's close button with the Marlett font; without
// it Wine draws the letter "r" instead, and the pictures would not show what
// Windows shows.
bool HasMarlett() {
  LOGFONTW wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpyW(wanted.lfFaceName, L"Marlett");
  HDC screen = GetDC(nullptr);
  bool found = false;
  EnumFontFamiliesExW(
      screen, &wanted,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
        *reinterpret_cast<bool*>(data) = true;
        return 0;
      },
      reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

bool Publish(HWND window, const std::wstring& folder,
             const std::wstring& name) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpUntil([] { return false; }, 500);
  RECT rect;
  GetWindowRect(window, &rect);
  const std::wstring rect_path = folder + L"\\" + name + L".rect";
  FILE* file = _wfopen(rect_path.c_str(), L"w");
  if (file == nullptr) return false;
  std::fprintf(file, "%ld %ld %ld %ld\n", rect.left, rect.top,
               rect.right - rect.left, rect.bottom - rect.top);
  std::fclose(file);
  const std::wstring done = folder + L"\\" + name + L".done";
  return PumpUntil(
      [&] {
        return GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES;
      },
      60000);
}

int Run(const std::wstring& folder) {
  if (!HasMarlett())
    return Fail("Wine has no Marlett font (Debian package fonts-wine)");
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::wstring dll = L"Z:" + Utf8ToWide(TARVENHOLM_DLL_PATH);
  for (wchar_t& c : dll) {
    if (c == L'/') c = L'\\';
  }
  HMODULE module = LoadLibraryW(dll.c_str());
  if (module == nullptr) return Fail("cannot load Tarvenholm.dll");
  auto do_register =
      ExportOf<HRESULT(STDAPICALLTYPE*)()>(module, "DllRegisterServer");
  if (do_register == nullptr || FAILED(do_register()))
    return Fail("cannot register");

  SimSession session =
      SimDocumentBuilder("Workboat")
          .Density(1000)
          .Root(Assembly(
              "Workboat",
              {Part("Hull-1", {0.0, 0.0, 0.45}, 1.8, 1650.0),
               Part("Keel-1", {0.0, 0.0, -0.6}, 0.08, 620.0),
               Assembly("Deckhouse-1",
                        {Part("Cabin-1", {-0.8, 0.0, 1.3}, 0.9, 240.0)}),
               Part("Mast-1", {0.4, 0.0, 4.2}, 0.03, 45.0)}))
          .Select("Hull-1")
          .Select("Keel-1")
          .Select("Deckhouse-1")
          .Build();
  IDispatch* host = MakeHostApplicationDispatch(session.application);
  CLSID clsid;
  ISwAddin* addin = nullptr;
  if (FAILED(CLSIDFromProgID(L"Tarvenholm.Application", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kSwAddinIid,
                              reinterpret_cast<void**>(&addin)))) {
    return Fail("cannot create Tarvenholm.Application");
  }
  VARIANT_BOOL connected = VARIANT_FALSE;
  if (FAILED(addin->ConnectToSW(host, 1, &connected)))
    return Fail("cannot connect");

  InvokeByName(RegisteredCallbacks(host), L"OnTarvenholm");
  HWND properties = nullptr;
  PumpUntil([&] {
    properties = FindTopWindow(L"Tarvenholm");
    return properties != nullptr &&
           !TextOf(FindControlAt(properties, L"Edit", 8, 184)).empty();
  });
  if (properties == nullptr) return Fail("the properties dialog did not open");
  if (!Publish(properties, folder, L"properties"))
    return Fail("no go-ahead for properties");
  SendMessageW(properties, WM_CLOSE, 0, 0);
  PumpMessages();

  InvokeByName(RegisteredCallbacks(host), L"OnOptions");
  HWND options = nullptr;
  PumpUntil([&] { return (options = FindTopWindow(L"Options")) != nullptr; });
  if (options == nullptr) return Fail("the options dialog did not open");
  if (!Publish(options, folder, L"options"))
    return Fail("no go-ahead for options");
  SendMessageW(options, WM_CLOSE, 0, 0);
  PumpMessages();

  VARIANT_BOOL disconnected = VARIANT_FALSE;
  addin->DisconnectFromSW(&disconnected);
  addin->Release();
  host->Release();
  return 0;
}

}  // namespace
}  // namespace tarvenholm

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarvenholm_screenshots.exe <folder>\n");
    return 2;
  }
  return tarvenholm::Run(argv[1]);
}
