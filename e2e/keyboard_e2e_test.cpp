// Keys typed into the dialogs of Tarvenholm.dll under a host whose message
// loop runs every message through an accelerator table of its own before
// dispatching it, as CAD hosts do. The accelerators take the very keys the
// dialogs need (digits, arrows, Tab, Enter, Esc, Ctrl+C); none of them may
// fire for a key typed into a dialog, and each key must do its work there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/win32/text_conversion.h"
#include "e2e/host_dispatch.h"
#include "host/sim/testing/sim_document_builder.h"
#include "ui/win32/testing/window_driver.h"

namespace tarvenholm {
namespace {

using ::testing::IsEmpty;

std::wstring DllPath() { return WindowsPathOf(TARVENHOLM_DLL_PATH); }

// The commands the host's accelerators sent, by identifier.
std::map<WORD, int> host_commands;

LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT message, WPARAM wparam,
                                LPARAM lparam) {
  // HIWORD 1: the command came from an accelerator.
  if (message == WM_COMMAND && HIWORD(wparam) == 1)
    ++host_commands[LOWORD(wparam)];
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

constexpr WORD kDigitCommand = 101;

class KeyboardEndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HRESULT registered = E_FAIL;
    HMODULE module = LoadAndRegisterModule(DllPath(), registered);
    ASSERT_NE(nullptr, module) << "cannot register " << WideToUtf8(DllPath())
                               << ": " << std::hex << registered;
    WNDCLASSEXW host_class = {};
    host_class.cbSize = sizeof(host_class);
    host_class.lpfnWndProc = &HostWindowProc;
    host_class.hInstance = GetModuleHandleW(nullptr);
    host_class.lpszClassName = L"TarvenholmTestHost";
    RegisterClassExW(&host_class);
  }

  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER,
                   L"Software\\VB and VBA Program Settings\\Quorvel");
    host_window_ = CreateWindowExW(0, L"TarvenholmTestHost", L"Host",
                                   WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, host_window_);
    ACCEL keys[] = {
        {FVIRTKEY, '5', kDigitCommand},  {FVIRTKEY, VK_UP, 102},
        {FVIRTKEY, VK_TAB, 103},         {FVIRTKEY, VK_RETURN, 104},
        {FVIRTKEY, VK_ESCAPE, 105},      {FVIRTKEY, VK_DELETE, 106},
        {FVIRTKEY | FCONTROL, 'C', 107},
    };
    accelerators_ = CreateAcceleratorTableW(keys, std::size(keys));
    ASSERT_NE(nullptr, accelerators_);
    host_commands.clear();

    session_ = SimDocumentBuilder("Boat")
                   .Density(1000)
                   .Root(Assembly("Boat",
                                  {Part("Hull-1", {0.1, 0.2, 0.5}, 2.0, 1800.0),
                                   Part("Keel-1", {0, 0, -1}, 0.1)}))
                   .Build();
    host_ = MakeHostApplicationDispatch(session_.application);
    CLSID clsid;
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"Tarvenholm.Application", &clsid));
    ASSERT_EQ(S_OK,
              CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                               kSwAddinIid, reinterpret_cast<void**>(&addin_)));
    VARIANT_BOOL connected = VARIANT_FALSE;
    ASSERT_EQ(S_OK, addin_->ConnectToSW(host_, 3, &connected));
  }

  void TearDown() override {
    for (const wchar_t* caption : {L"Tarvenholm", L"Options"}) {
      if (HWND window = FindTopWindow(caption))
        SendMessageW(window, WM_CLOSE, 0, 0);
    }
    RunHostLoop();
    if (addin_ != nullptr) {
      VARIANT_BOOL disconnected = VARIANT_FALSE;
      addin_->DisconnectFromSW(&disconnected);
      addin_->Release();
    }
    if (host_ != nullptr) host_->Release();
    if (accelerators_ != nullptr) DestroyAcceleratorTable(accelerators_);
    if (host_window_ != nullptr) DestroyWindow(host_window_);
    RunHostLoop();
  }

  // The host's message loop: the accelerators first, for every message.
  void RunHostLoop() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (accelerators_ != nullptr &&
          TranslateAcceleratorW(host_window_, accelerators_, &message))
        continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  // The user types `key` into `control`, the host's loop delivering it.
  void TypeKey(HWND control, WORD key) {
    SetFocus(control);
    PostKeyStroke(control, key);
    RunHostLoop();
  }

  HWND PickMenu(const wchar_t* callback, const wchar_t* caption) {
    EXPECT_EQ(S_OK, InvokeByName(RegisteredCallbacks(host_), callback));
    HWND window = nullptr;
    PumpUntil([&] { return (window = FindTopWindow(caption)) != nullptr; });
    RunHostLoop();
    return window;
  }

  HWND host_window_ = nullptr;
  HACCEL accelerators_ = nullptr;
  SimSession session_;
  IDispatch* host_ = nullptr;
  ISwAddin* addin_ = nullptr;
};

TEST_F(KeyboardEndToEndTest, TheHostsAcceleratorsFireForItsOwnWindow) {
  // The table and the loop work: the same key typed into the host's window
  // is the host's command, and never reaches the window itself.
  TypeKey(host_window_, '5');
  EXPECT_EQ(1, host_commands[kDigitCommand]);
}

TEST_F(KeyboardEndToEndTest, KeysTypedIntoThePropertiesDialogStayInIt) {
  HWND dialog = PickMenu(L"OnTarvenholm", L"Tarvenholm");
  ASSERT_NE(nullptr, dialog);
  HWND output = FindControlAt(dialog, L"Edit", 8, 184);
  HWND decimals = FindControlAt(dialog, L"Edit", 248, 144);
  HWND spin = FindControlAt(dialog, L"msctls_updown32", 288, 143);
  HWND copy = FindControlByText(dialog, L"Button", L"Copy");
  ASSERT_TRUE(PumpUntil([&] { return !TextOf(output).empty(); }));
  const std::wstring four_places = TextOf(output);

  // A digit over the selected "4": accepted, the report rewritten.
  SetFocus(decimals);
  SendMessageW(decimals, EM_SETSEL, 0, -1);
  TypeKey(decimals, '5');
  EXPECT_EQ(L"5", TextOf(decimals));
  EXPECT_EQ(5, SendMessageW(spin, UDM_GETPOS32, 0, 0));
  EXPECT_NE(four_places, TextOf(output));

  // The up arrow steps the spin button; Tab moves on from it.
  TypeKey(spin, VK_UP);
  EXPECT_EQ(L"6", TextOf(decimals));
  TypeKey(spin, VK_TAB);
  EXPECT_EQ(output, GetFocus());

  // Delete in the read-only report changes nothing; Ctrl+C copies the
  // selection.
  TypeKey(output, VK_DELETE);
  const std::wstring report = TextOf(output);
  SendMessageW(output, EM_SETSEL, 0, -1);
  PutClipboardText(L"something else");
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  TypeKey(output, 'C');
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
  EXPECT_EQ(WideToUtf8(report), ClipboardText());

  // Enter presses the focused button, Esc does nothing here.
  PutClipboardText(L"something else");
  TypeKey(copy, VK_RETURN);
  EXPECT_EQ(WideToUtf8(report), ClipboardText());
  TypeKey(copy, VK_ESCAPE);
  EXPECT_EQ(dialog, FindTopWindow(L"Tarvenholm"));

  EXPECT_THAT(host_commands, IsEmpty());
}

TEST_F(KeyboardEndToEndTest, KeysTypedIntoTheOptionsDialogStayInIt) {
  HWND options = PickMenu(L"OnOptions", L"Options");
  ASSERT_NE(nullptr, options);
  HWND decimals = FindControlAt(options, L"Edit", 272, 136);
  HWND ok = FindControlByText(options, L"Button", L"OK");
  SetFocus(decimals);
  SendMessageW(decimals, EM_SETSEL, 0, -1);
  TypeKey(decimals, '5');
  EXPECT_EQ(L"5", TextOf(decimals));
  TypeKey(ok, VK_TAB);
  EXPECT_EQ(FindControlByText(options, L"Button", L"Cancel"), GetFocus());
  // Esc presses Cancel, which closes the dialog.
  TypeKey(GetFocus(), VK_ESCAPE);
  EXPECT_EQ(nullptr, FindTopWindow(L"Options"));

  EXPECT_THAT(host_commands, IsEmpty());
}

}  // namespace
}  // namespace tarvenholm
