// The references Tarvenholm.dll holds on the host's objects along each path
// of its life, and whether it lets itself be unloaded: created through COM,
// connected to the simulated host seen through IDispatch, and freed with
// CoFreeUnusedLibrariesEx the way COM frees an idle in-process server.
//
// The module may be unloaded only while it holds no host object. Once the
// properties dialog has measured, the dialog keeps the document and its
// selection manager until its next activation, or until the host lets go
// of the add-in, when the module releases every host object it holds.
// Every test starts and ends with the module not loaded.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "base/win32/module_export.h"
#include "base/win32/text_conversion.h"
#include "e2e/host_dispatch.h"
#include "host/sim/testing/sim_document_builder.h"
#include "ui/win32/testing/window_driver.h"

namespace tarvenholm {
namespace {

const wchar_t kModuleName[] = L"Tarvenholm.dll";
const wchar_t kSettingsKey[] =
    L"Software\\VB and VBA Program Settings\\Quorvel\\Startup";

std::wstring DllPath() { return WindowsPathOf(TARVENHOLM_DLL_PATH); }

bool ModuleLoaded() { return GetModuleHandleW(kModuleName) != nullptr; }

// DllCanUnloadNow of the loaded module.
HRESULT CanUnloadNow() {
  HMODULE module = GetModuleHandleW(kModuleName);
  if (module == nullptr) return E_UNEXPECTED;
  auto can_unload =
      ExportOf<HRESULT(STDAPICALLTYPE*)()>(module, "DllCanUnloadNow");
  return can_unload ? can_unload() : E_UNEXPECTED;
}

// COM frees every in-process server that answers S_OK, without delay.
void FreeUnusedLibraries() {
  CoFreeUnusedLibrariesEx(0, 0);
  PumpMessages();
}

void StoreSetting(const wchar_t* name, const wchar_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr));
  const std::wstring text = value;
  RegSetValueExW(key, name, 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Two measured parts under the root, nothing selected: four measured
// objects, a component and a body for each part.
SimDocumentBuilder SampleBoat() {
  return SimDocumentBuilder("Boat").Density(1000).Root(
      Assembly("Boat", {Part("Hull-1", {0.1, 0.2, 0.5}, 2.0, 1800.0),
                        Part("Keel-1", {0, 0, -1}, 0.1)}));
}

// Only the caller's own reference on the application, nothing else held.
const HostReferenceCounts kUnheld{1, 0, 0, 0};
// The module's SwApp: the host application interface and its IDispatch.
const HostReferenceCounts kConnected{3, 0, 0, 0};

// One simulated host application and its IDispatch object.
struct Host {
  Host() : session(SampleBoat().Build()) {
    dispatch = MakeHostApplicationDispatch(session.application);
  }
  ~Host() { dispatch->Release(); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  HostReferenceCounts Counts() const { return ReferenceCounts(dispatch); }
  // The user picks a menu item: the host calls the callback by name.
  HRESULT PickMenu(const wchar_t* callback) const {
    const HRESULT hr = InvokeByName(RegisteredCallbacks(dispatch), callback);
    PumpMessages();
    return hr;
  }

  SimSession session;
  IDispatch* dispatch = nullptr;
};

class AddinReferencesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HRESULT registered = E_FAIL;
    HMODULE module = LoadAndRegisterModule(DllPath(), registered);
    ASSERT_NE(nullptr, module) << "cannot register " << WideToUtf8(DllPath())
                               << ": " << std::hex << registered;
    // From here on only COM loads and frees it.
    FreeLibrary(module);
  }

  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER,
                   L"Software\\VB and VBA Program Settings\\Quorvel");
  }

  void TearDown() override {
    for (const wchar_t* caption : {L"Tarvenholm", L"Options"}) {
      if (HWND window = FindTopWindow(caption))
        SendMessageW(window, WM_CLOSE, 0, 0);
    }
    PumpMessages();
    FreeUnusedLibraries();
    // Other programs of the test run read the user's settings.
    RegDeleteTreeW(HKEY_CURRENT_USER,
                   L"Software\\VB and VBA Program Settings\\Quorvel");
  }

  static ISwAddin* CreateAddin() {
    CLSID clsid;
    EXPECT_EQ(S_OK, CLSIDFromProgID(L"Tarvenholm.Application", &clsid));
    ISwAddin* addin = nullptr;
    EXPECT_EQ(S_OK,
              CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                               kSwAddinIid, reinterpret_cast<void**>(&addin)));
    return addin;
  }
  static HRESULT Connect(ISwAddin* addin, const Host& host) {
    VARIANT_BOOL connected = VARIANT_FALSE;
    return addin->ConnectToSW(host.dispatch, 7, &connected);
  }
  static HRESULT Disconnect(ISwAddin* addin) {
    VARIANT_BOOL disconnected = VARIANT_FALSE;
    return addin->DisconnectFromSW(&disconnected);
  }
  // The host is done with the add-in: it releases the add-in object and the
  // callback object it was handed.
  static void LetGo(ISwAddin* addin, const Host& host) {
    addin->Release();
    ReleaseRegisteredCallbacks(host.dispatch);
  }

  // Opens the properties dialog and waits until its report is written.
  static HWND OpenProperties(const Host& host) {
    EXPECT_EQ(S_OK, host.PickMenu(L"OnTarvenholm"));
    HWND dialog = FindTopWindow(L"Tarvenholm");
    EXPECT_NE(nullptr, dialog);
    if (dialog == nullptr) return nullptr;
    PumpUntil([&] {
      return !TextOf(FindControlAt(dialog, L"Edit", 8, 184)).empty();
    });
    return dialog;
  }
  static void ClickOk(HWND dialog) {
    ClickButton(FindControlByText(dialog, L"Button", L"OK"));
    PumpMessages();
  }
};

TEST_F(AddinReferencesTest, ConnectAndDisconnectLeaveOnlyTheHostsReferences) {
  ASSERT_FALSE(ModuleLoaded());
  Host host;
  ISwAddin* addin = CreateAddin();
  ASSERT_NE(nullptr, addin);
  ASSERT_EQ(S_OK, Connect(addin, host));
  EXPECT_EQ(kConnected, host.Counts());
  EXPECT_EQ(S_FALSE, CanUnloadNow());

  ASSERT_EQ(S_OK, Disconnect(addin));
  EXPECT_EQ(kUnheld, host.Counts());
  EXPECT_EQ(5u, StoredSettings().size());
  // The host still holds the add-in's objects.
  EXPECT_EQ(S_FALSE, CanUnloadNow());
  LetGo(addin, host);
  EXPECT_EQ(S_OK, CanUnloadNow());
  FreeUnusedLibraries();
  EXPECT_FALSE(ModuleLoaded());
  EXPECT_EQ(kUnheld, host.Counts());
}

TEST_F(AddinReferencesTest, FailedConnectHoldsTheHostUntilTheHostLetsGo) {
  ASSERT_FALSE(ModuleLoaded());
  StoreSetting(L"Units", L"1");
  Host host;
  host.session.host->FailCall("AddMenuItem2", 1);
  ISwAddin* addin = CreateAddin();
  ASSERT_NE(nullptr, addin);
  EXPECT_TRUE(FAILED(Connect(addin, host)));
  EXPECT_EQ(kConnected, host.Counts());
  // Done with the add-in, the host gets its application back, and the
  // module may go.
  LetGo(addin, host);
  EXPECT_EQ(kUnheld, host.Counts());
  EXPECT_EQ(S_OK, CanUnloadNow());
  // The settings were never loaded, so none was written.
  EXPECT_EQ((std::map<std::string, std::string>{{"Units", "1"}}),
            StoredSettings());

  // An object without the host interface is refused and never held.
  SimSession other = SampleBoat().Build();
  IDispatch* plain = MakeHostApplicationDispatch(other.application, {}, false);
  addin = CreateAddin();
  ASSERT_NE(nullptr, addin);
  VARIANT_BOOL connected = VARIANT_TRUE;
  EXPECT_EQ(DISP_E_TYPEMISMATCH, addin->ConnectToSW(plain, 1, &connected));
  EXPECT_EQ(kUnheld, ReferenceCounts(plain));
  addin->Release();
  EXPECT_EQ(S_OK, CanUnloadNow());
  plain->Release();
  FreeUnusedLibraries();
  EXPECT_FALSE(ModuleLoaded());
}

TEST_F(AddinReferencesTest, FailedDisconnectHoldsTheHostUntilTheHostLetsGo) {
  ASSERT_FALSE(ModuleLoaded());
  Host host;
  ISwAddin* addin = CreateAddin();
  ASSERT_NE(nullptr, addin);
  ASSERT_EQ(S_OK, Connect(addin, host));
  host.session.host->FailCall("RemoveMenu", 1);
  EXPECT_TRUE(FAILED(Disconnect(addin)));
  // Still connected: the host may disconnect it again.
  EXPECT_EQ(kConnected, host.Counts());
  EXPECT_EQ(S_FALSE, CanUnloadNow());

  LetGo(addin, host);
  EXPECT_EQ(kUnheld, host.Counts());
  EXPECT_EQ(S_OK, CanUnloadNow());
  FreeUnusedLibraries();
  EXPECT_FALSE(ModuleLoaded());
}

TEST_F(AddinReferencesTest, ConnectingTwiceHoldsOnlyTheLastHost) {
  ASSERT_FALSE(ModuleLoaded());
  Host first, second;
  ISwAddin* addin = CreateAddin();
  ASSERT_NE(nullptr, addin);
  ASSERT_EQ(S_OK, Connect(addin, first));
  ASSERT_EQ(S_OK, Connect(addin, first));
  EXPECT_EQ(kConnected, first.Counts());
  ASSERT_EQ(S_OK, Connect(addin, second));
  EXPECT_EQ(kUnheld, first.Counts());
  EXPECT_EQ(kConnected, second.Counts());

  ASSERT_EQ(S_OK, Disconnect(addin));
  EXPECT_EQ(kUnheld, first.Counts());
  EXPECT_EQ(kUnheld, second.Counts());
  addin->Release();
  ReleaseRegisteredCallbacks(first.dispatch);
  ReleaseRegisteredCallbacks(second.dispatch);
  EXPECT_EQ(S_OK, CanUnloadNow());
}

TEST_F(AddinReferencesTest, OptionsDialogOpenAtDisconnectKeepsOnlyTheModule) {
  ASSERT_FALSE(ModuleLoaded());
  Host host;
  ISwAddin* addin = CreateAddin();
  ASSERT_NE(nullptr, addin);
  ASSERT_EQ(S_OK, Connect(addin, host));
  ASSERT_EQ(S_OK, host.PickMenu(L"OnOptions"));
  HWND options = FindTopWindow(L"Options");
  ASSERT_NE(nullptr, options);
  ASSERT_EQ(S_OK, Disconnect(addin));
  LetGo(addin, host);
  // The options dialog holds no host object, but its window is open.
  EXPECT_EQ(kUnheld, host.Counts());
  EXPECT_EQ(S_FALSE, CanUnloadNow());
  ClickOk(options);
  EXPECT_EQ(nullptr, FindTopWindow(L"Options"));
  EXPECT_EQ(S_OK, CanUnloadNow());
}

TEST_F(AddinReferencesTest, UnloadedModuleLoadsAgainAndConnectsAfresh) {
  ASSERT_FALSE(ModuleLoaded());
  {
    Host host;
    ISwAddin* addin = CreateAddin();
    ASSERT_NE(nullptr, addin);
    ASSERT_EQ(S_OK, Connect(addin, host));
    ASSERT_EQ(S_OK, host.PickMenu(L"OnOptions"));
    // Meters to millimeters, kept in the store at the disconnect.
    PickComboItem(
        FindControlAt(FindTopWindow(L"Options"), L"ComboBox", 24, 136), 1);
    ClickOk(FindTopWindow(L"Options"));
    ASSERT_EQ(S_OK, Disconnect(addin));
    LetGo(addin, host);
    EXPECT_EQ(kUnheld, host.Counts());
  }
  FreeUnusedLibraries();
  ASSERT_FALSE(ModuleLoaded());

  Host host;
  ISwAddin* addin = CreateAddin();
  ASSERT_NE(nullptr, addin);
  EXPECT_TRUE(ModuleLoaded());
  ASSERT_EQ(S_OK, Connect(addin, host));
  EXPECT_EQ(kConnected, host.Counts());
  // The reloaded module registers its window classes again and shows the
  // settings it saved before.
  ASSERT_EQ(S_OK, host.PickMenu(L"OnOptions"));
  HWND options = FindTopWindow(L"Options");
  ASSERT_NE(nullptr, options);
  EXPECT_EQ(1, SendMessageW(FindControlAt(options, L"ComboBox", 24, 136),
                            CB_GETCURSEL, 0, 0));
  ClickOk(options);
  ASSERT_EQ(S_OK, Disconnect(addin));
  LetGo(addin, host);
  EXPECT_EQ(kUnheld, host.Counts());
  EXPECT_EQ(S_OK, CanUnloadNow());
  FreeUnusedLibraries();
  EXPECT_FALSE(ModuleLoaded());
}

// Another program or routine destroys the options dialog, or its hidden
// owner, or sends the owner WM_CLOSE. Each time the dialog counts as
// closed: the next pick shows a new window, and once none is left the
// module lets go of its hook, owner window and classes, so that after an
// unload and a reload the dialog opens again.
TEST_F(AddinReferencesTest, DialogDestroyedFromOutsideIsClosed) {
  ASSERT_FALSE(ModuleLoaded());
  {
    Host host;
    ISwAddin* addin = CreateAddin();
    ASSERT_NE(nullptr, addin);
    ASSERT_EQ(S_OK, Connect(addin, host));
    const struct {
      const char* what;
      bool owner;
      UINT message;  // 0: DestroyWindow
    } kStrangers[] = {
        {"DestroyWindow on the dialog", false, 0},
        {"WM_CLOSE to the owner", true, WM_CLOSE},
        {"DestroyWindow on the owner", true, 0},
    };
    for (const auto& stranger : kStrangers) {
      SCOPED_TRACE(stranger.what);
      ASSERT_EQ(S_OK, host.PickMenu(L"OnOptions"));
      HWND options = FindTopWindow(L"Options");
      ASSERT_NE(nullptr, options);
      HWND target = stranger.owner ? GetWindow(options, GW_OWNER) : options;
      ASSERT_NE(nullptr, target);
      if (stranger.message != 0) {
        SendMessageW(target, stranger.message, 0, 0);
      } else {
        DestroyWindow(target);
      }
      PumpMessages();
      // The owner ignores WM_CLOSE; the dialog stays and is closed here.
      if (HWND still_open = FindTopWindow(L"Options")) ClickOk(still_open);
      EXPECT_EQ(nullptr, FindTopWindow(L"Options"));
      // With no window left, nothing of the module's keeps it loaded.
      EXPECT_EQ(nullptr, FindWindowW(L"TarvenholmOwner", nullptr));
      ASSERT_EQ(S_OK, host.PickMenu(L"OnOptions"));
      options = FindTopWindow(L"Options");
      ASSERT_NE(nullptr, options);
      EXPECT_TRUE(IsWindowVisible(options));
      ClickOk(options);
    }
    ASSERT_EQ(S_OK, Disconnect(addin));
    LetGo(addin, host);
    EXPECT_EQ(S_OK, CanUnloadNow());
  }
  FreeUnusedLibraries();
  ASSERT_FALSE(ModuleLoaded());

  Host host;
  ISwAddin* addin = CreateAddin();
  ASSERT_NE(nullptr, addin);
  ASSERT_EQ(S_OK, Connect(addin, host));
  ASSERT_EQ(S_OK, host.PickMenu(L"OnOptions"));
  HWND options = FindTopWindow(L"Options");
  ASSERT_NE(nullptr, options);
  DestroyWindow(options);
  PumpMessages();
  ASSERT_EQ(S_OK, Disconnect(addin));
  LetGo(addin, host);
  EXPECT_EQ(S_OK, CanUnloadNow());
  FreeUnusedLibraries();
  EXPECT_FALSE(ModuleLoaded());
}

// The windows and the hook belong to the thread that makes them; only the
// thread that created the object may connect it or show its dialogs.
TEST_F(AddinReferencesTest, CallsFromAnotherThreadAreRefused) {
  ASSERT_FALSE(ModuleLoaded());
  Host host;
  ISwAddin* addin = CreateAddin();
  ASSERT_NE(nullptr, addin);
  HRESULT connected = E_FAIL;
  std::thread([&] { connected = Connect(addin, host); }).join();
  EXPECT_EQ(RPC_E_WRONG_THREAD, connected);
  EXPECT_EQ(kUnheld, host.Counts());
  ASSERT_EQ(S_OK, Connect(addin, host));

  IDispatch* callbacks = RegisteredCallbacks(host.dispatch);
  ASSERT_NE(nullptr, callbacks);
  HRESULT shown[2] = {S_OK, S_OK};
  HRESULT disconnected = S_OK;
  std::thread([&] {
    shown[0] = InvokeByName(callbacks, L"OnOptions");
    shown[1] = InvokeByName(callbacks, L"OnTarvenholm");
    disconnected = Disconnect(addin);
  }).join();
  PumpMessages();
  EXPECT_TRUE(FAILED(shown[0])) << std::hex << shown[0];
  EXPECT_TRUE(FAILED(shown[1])) << std::hex << shown[1];
  EXPECT_EQ(RPC_E_WRONG_THREAD, disconnected);
  EXPECT_EQ(nullptr, FindTopWindow(L"Options"));
  EXPECT_EQ(nullptr, FindTopWindow(L"Tarvenholm"));
  EXPECT_EQ(kConnected, host.Counts());

  ASSERT_EQ(S_OK, host.PickMenu(L"OnOptions"));
  HWND options = FindTopWindow(L"Options");
  ASSERT_NE(nullptr, options);
  ClickOk(options);
  ASSERT_EQ(S_OK, Disconnect(addin));
  LetGo(addin, host);
  EXPECT_EQ(S_OK, CanUnloadNow());
}

TEST_F(AddinReferencesTest, PropertiesDialogOpenWhenTheHostLetsGoHoldsNothing) {
  ASSERT_FALSE(ModuleLoaded());
  Host host;
  ISwAddin* addin = CreateAddin();
  ASSERT_NE(nullptr, addin);
  ASSERT_EQ(S_OK, Connect(addin, host));
  HWND dialog = OpenProperties(host);
  ASSERT_NE(nullptr, dialog);
  // The document, its selection manager, and the measured components and
  // bodies.
  EXPECT_EQ((HostReferenceCounts{3, 1, 1, 4}), host.Counts());
  ASSERT_EQ(S_OK, host.PickMenu(L"OnOptions"));
  HWND options = FindTopWindow(L"Options");
  ASSERT_NE(nullptr, options);

  ASSERT_EQ(S_OK, Disconnect(addin));
  EXPECT_EQ((HostReferenceCounts{1, 1, 1, 4}), host.Counts());
  // The host lets go of the add-in: the dialogs stay open, holding nothing
  // of the host's.
  LetGo(addin, host);
  EXPECT_EQ(kUnheld, host.Counts());
  EXPECT_EQ(S_FALSE, CanUnloadNow());

  // The report is rewritten from the figures it keeps...
  HWND output = FindControlAt(dialog, L"Edit", 8, 184);
  const std::wstring report = TextOf(output);
  PickComboItem(FindControlAt(dialog, L"ComboBox", 24, 144), 1);
  EXPECT_NE(report, TextOf(output));
  EXPECT_FALSE(TextOf(output).empty());
  // ...and the next activation finds no host.
  {
    MessageBoxAnswerer answerer;
    SetActiveWindow(options);
    PumpMessages();
    SetActiveWindow(dialog);
    ASSERT_TRUE(PumpUntil([&] { return !answerer.Seen().empty(); }));
    EXPECT_NE(std::string::npos,
              answerer.Seen()[0].text.find("not connected to the host"))
        << answerer.Seen()[0].text;
  }
  EXPECT_EQ(kUnheld, host.Counts());

  ClickOk(FindTopWindow(L"Tarvenholm"));
  ClickOk(options);
  EXPECT_EQ(S_OK, CanUnloadNow());
  FreeUnusedLibraries();
  EXPECT_FALSE(ModuleLoaded());
}

TEST_F(AddinReferencesTest, DocumentClosedWhileTheDialogIsOpenStaysHeld) {
  Host host;
  ISwAddin* addin = CreateAddin();
  ASSERT_NE(nullptr, addin);
  ASSERT_EQ(S_OK, Connect(addin, host));
  HWND dialog = OpenProperties(host);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ((HostReferenceCounts{3, 1, 1, 4}), host.Counts());

  // The host closes the document and drops its own references; the
  // module's stay, so it stays loaded.
  CloseActiveDocument(host.dispatch);
  EXPECT_EQ((HostReferenceCounts{3, 1, 1, 4}), host.Counts());
  EXPECT_EQ(S_FALSE, CanUnloadNow());
  ClickOk(dialog);
  EXPECT_EQ((HostReferenceCounts{3, 1, 1, 0}), host.Counts());

  // Shown with no document open, the activation stops at the document: the
  // closed document is let go, its selection manager is kept.
  {
    MessageBoxAnswerer answerer;
    EXPECT_EQ(S_OK, host.PickMenu(L"OnTarvenholm"));
    ASSERT_TRUE(PumpUntil([&] { return !answerer.Seen().empty(); }));
  }
  EXPECT_EQ((HostReferenceCounts{3, 0, 1, 0}), host.Counts());

  // The document opened again: the next activation replaces the selection
  // manager with the one of the open document.
  host.session.application->SetActiveDocument(host.session.document);
  ClickOk(FindTopWindow(L"Tarvenholm"));
  dialog = OpenProperties(host);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ((HostReferenceCounts{3, 1, 1, 4}), host.Counts());
  ClickOk(dialog);

  // Closed, the dialog still keeps the document and its selection manager
  // until the host lets go of the add-in.
  ASSERT_EQ(S_OK, Disconnect(addin));
  EXPECT_EQ((HostReferenceCounts{1, 1, 1, 0}), host.Counts());
  EXPECT_EQ(S_FALSE, CanUnloadNow());
  LetGo(addin, host);
  EXPECT_EQ(kUnheld, host.Counts());
  EXPECT_EQ(S_OK, CanUnloadNow());
  FreeUnusedLibraries();
  EXPECT_FALSE(ModuleLoaded());
}

}  // namespace
}  // namespace tarvenholm
