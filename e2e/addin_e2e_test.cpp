// Tarvenholm.dll driven as the host drives it: registered with
// DllRegisterServer, created by its ProgID through COM, connected through
// SwAddin to the simulated host seen through IDispatch, its menu commands
// called by name on the registered callback object, and its dialogs used
// through window messages the way a user's clicks and keys send them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/win32/module_export.h"
#include "base/win32/text_conversion.h"
#include "e2e/host_dispatch.h"
#include "host/sim/testing/sim_document_builder.h"
#include "ui/headless_window.h"
#include "ui/public_vars.h"
#include "ui/tarvenholm_dlg.h"
#include "ui/win32/testing/window_driver.h"
#include "ui/win32/win32_services.h"

namespace tarvenholm {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::wstring DllPath() { return WindowsPathOf(TARVENHOLM_DLL_PATH); }

// A small boat: two measured parts under the root, nothing selected.
SimDocumentBuilder SampleBoat() {
  // Returns the builder, not a built session. Each caller builds its own, so the DLL and the
  // reference report measure equal but separate documents.
  return SimDocumentBuilder("Boat").Density(1000).Root(
      Assembly("Boat", {Part("Hull-1", {0.1, 0.2, 0.5}, 2.0, 1800.0),
                        Part("Keel-1", {0, 0, -1}, 0.1)}));
}

// What the portable core writes for the same document, through windows
// that are the control model alone.
std::string ReferenceReport(const SimDocumentBuilder& builder, int16_t units,
                            int16_t decimals) {
  // The session is private to this call, so the host calls made for the reference don't appear in
  // the fixture's log. Tests can compare reports and still expect that log to be empty.
  SimSession session = builder.Build();
  PublicVars vars;
  vars.SwApp = session.application;
  vars.UnitsIndex = units;
  // Units and decimals must be set before Show, which writes the report from them.
  vars.DecimalPlaces = decimals;
  HeadlessDialogFactory factory;
  RecordingMessageBox box;
  RecordingClipboard clipboard;
  // Uses the Win32 decimal symbol, not a recording object like the two above, because the text is
  // compared byte for byte with what the DLL writes on the same machine.
  Win32DecimalSymbol symbol;
  TarvenholmDlg dialog(vars, factory, DialogServices{box, clipboard, symbol});
  dialog.Show();
  return dialog.OutputText();
}

// Holds one connection between the DLL and a simulated host. A test calls Connect first, then
// works through menus and windows. TearDown undoes whatever the test left, so a test may
// disconnect itself or stop early at a failed ASSERT.
class AddinEndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The thread joins a single-threaded apartment, so the add-in's windows and the messages that
    // drive them share this thread, and the tests must pump messages themselves.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HRESULT registered = E_FAIL;
    // The handle isn't freed here, so the module stays loaded and the GetModuleHandleW calls in
    // the tests find it. Registration also writes the ProgID that Connect looks up.
    HMODULE module = LoadAndRegisterModule(DllPath(), registered);
    ASSERT_NE(nullptr, module) << "cannot register " << WideToUtf8(DllPath())
                               << ": " << std::hex << registered;
  }

  void SetUp() override {
    // Without stored settings the add-in starts from its defaults, meters and 4 decimals, which
    // the expected reports assume. The result is ignored because the key may not exist yet.
    RegDeleteTreeW(HKEY_CURRENT_USER,
                   L"Software\\VB and VBA Program Settings\\Quorvel");
    // Whatever a test left on the screen is closed, so each starts fresh.
    CloseDialogs();
  }

  void TearDown() override {
    // Disconnecting needs both the add-in and the host object, so it comes before either is
    // released. The flag skips it when the test has already disconnected or never connected.
    if (addin_ && connected_) Disconnect();
    CloseDialogs();
    if (addin_) addin_->Release();
    if (host_) host_->Release();
    PumpMessages();
  }

  static void CloseDialogs() {
    // SendMessageW returns only after the window has handled WM_CLOSE; the pump afterwards handles
    // whatever closing has posted.
    for (const wchar_t* caption : {L"Tarvenholm", L"Options"}) {
      if (HWND window = FindTopWindow(caption))
        SendMessageW(window, WM_CLOSE, 0, 0);
    }
    PumpMessages();
  }

  // An ASSERT that fails in here leaves only this function, not the test. The connected flag is
  // then still false, so TearDown doesn't try to disconnect.
  void Connect(const SimDocumentBuilder& builder, ArrayForms forms = {}) {
    session_ = builder.Build();
    host_ = MakeHostApplicationDispatch(session_.application, forms);
    CLSID clsid;
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"Tarvenholm.Application", &clsid));
    ASSERT_EQ(S_OK,
              CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                               kSwAddinIid, reinterpret_cast<void**>(&addin_)));
    VARIANT_BOOL connected = VARIANT_FALSE;
    // 7 is the cookie that the host hands to the add-in; the first test checks that the add-in
    // passes it back.
    ASSERT_EQ(S_OK, addin_->ConnectToSW(host_, 7, &connected));
    EXPECT_EQ(VARIANT_TRUE, connected);
    connected_ = true;
  }

  void Disconnect() {
    VARIANT_BOOL disconnected = VARIANT_FALSE;
    EXPECT_EQ(S_OK, addin_->DisconnectFromSW(&disconnected));
    EXPECT_EQ(VARIANT_TRUE, disconnected);
    // Cleared even when the checks above fail, so that TearDown doesn't disconnect a second time.
    connected_ = false;
  }

  // The user picks a menu item: the host calls the callback by name.
  HRESULT PickMenu(const wchar_t* callback) {
    // The result is that of the call itself. The pump then handles posted messages before the test
    // looks for windows.
    const HRESULT hr = InvokeByName(RegisteredCallbacks(host_), callback);
    PumpMessages();
    return hr;
  }

  // Opens the properties dialog and waits until the report is written.
  HWND OpenProperties() {
    // EXPECT with an early return stands in for ASSERT, which can't be used in a function that
    // returns a value.
    EXPECT_EQ(S_OK, PickMenu(L"OnTarvenholm"));
    HWND dialog = FindTopWindow(L"Tarvenholm");
    EXPECT_NE(nullptr, dialog);
    if (dialog == nullptr) return nullptr;
    // The result of the wait isn't checked: a report that never arrives shows up when the test
    // compares the text.
    PumpUntil([&] { return !TextOf(Output(dialog)).empty(); });
    return dialog;
  }

  // Controls are found by class and position, since the output and decimals boxes are both of
  // class Edit. A change to the dialog's layout has to be repeated in these helpers.
  static HWND Output(HWND dialog) {
    return FindControlAt(dialog, L"Edit", 8, 184);
  }
  static HWND Decimals(HWND dialog) {
    return FindControlAt(dialog, L"Edit", 248, 144);
  }
  static HWND Units(HWND dialog) {
    return FindControlAt(dialog, L"ComboBox", 24, 144);
  }
  static HWND Spin(HWND dialog) {
    return FindControlAt(dialog, L"msctls_updown32", 288, 143);
  }
  static HWND List(HWND dialog) {
    return FindControlAt(dialog, L"ListBox", 8, 32);
  }

  // Collects the logged calls that read the model. They are grouped by operation, not by time, so
  // the result tells whether the model was walked but not in what order.
  std::vector<std::string> TraversalCalls() const {
    std::vector<std::string> calls;
    for (const char* operation :
         {"GetChildren", "GetBody", "GetXform", "GetMassProperties",
          "GetSuppression", "GetRootComponent"}) {
      for (const std::string& call : session_.host->CallTexts(operation))
        calls.push_back(call);
    }
    return calls;
  }

  SimSession session_;
  // The fixture owns one reference on each of these two objects and releases it in TearDown.
  IDispatch* host_ = nullptr;
  ISwAddin* addin_ = nullptr;
  bool connected_ = false;
};

TEST_F(AddinEndToEndTest,
       ConnectThenDisconnectWritesAllFiveSettingsAndRemovesTheMenu) {
  Connect(SampleBoat());
  ASSERT_EQ(1u, session_.application->Menus().size());
  EXPECT_EQ("Quorvel", session_.application->Menus()[0].name);
  // The module's own handle, low 32 bits, and an object that answers the
  // callbacks by name.
  HMODULE module = GetModuleHandleW(L"Tarvenholm.dll");
  // The host receives the handle as a 32-bit integer, so on 64-bit Windows the expected value is
  // cut down in the same way.
  EXPECT_EQ(static_cast<int32_t>(reinterpret_cast<uintptr_t>(module)),
            session_.application->ModuleHandle());
  EXPECT_EQ(7, session_.application->Cookie());
  DISPID id = DISPID_UNKNOWN;
  // GetIDsOfNames takes a pointer to non-const strings, hence the cast.
  LPOLESTR name = const_cast<LPOLESTR>(L"OnTarvenholm");
  EXPECT_EQ(S_OK, RegisteredCallbacks(host_)->GetIDsOfNames(IID_NULL, &name, 1,
                                                            0, &id));

  Disconnect();
  // SetUp emptied the store, so these are the defaults, written at disconnect. Units is an index
  // into inches, millimeters, meters: 2 means meters.
  EXPECT_EQ((std::map<std::string, std::string>{{"CoordSys", "0"},
                                                {"Decimals", "4"},
                                                {"Lightweight", "0"},
                                                {"Suppressed", "0"},
                                                {"Units", "2"}}),
            StoredSettings());
  EXPECT_THAT(session_.host->CallTexts("RemoveMenu"),
              ElementsAre("Application.RemoveMenu(2, \"Quorvel\", \"\")"));
}

TEST_F(AddinEndToEndTest, ConnectRefusesAnObjectWithoutTheHostInterface) {
  SimSession session = SampleBoat().Build();
  // The last argument makes an object that lacks the host interface. It is kept in a local and
  // released at the end, while the add-in goes into the fixture's member for TearDown to release.
  IDispatch* plain =
      MakeHostApplicationDispatch(session.application, {}, false);
  CLSID clsid;
  ASSERT_EQ(S_OK, CLSIDFromProgID(L"Tarvenholm.Application", &clsid));
  ASSERT_EQ(S_OK,
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kSwAddinIid,
                             reinterpret_cast<void**>(&addin_)));
  VARIANT_BOOL connected = VARIANT_TRUE;
  EXPECT_EQ(DISP_E_TYPEMISMATCH, addin_->ConnectToSW(plain, 1, &connected));
  // The refusal must come before the add-in has made any call on the host.
  EXPECT_THAT(session.host->Calls(), IsEmpty());
  plain->Release();
}

TEST_F(AddinEndToEndTest, ReportIsReadBackFromTheOutputBoxByteForByte) {
  Connect(SampleBoat());
  HWND dialog = OpenProperties();
  ASSERT_NE(nullptr, dialog);
  const std::string expected = ReferenceReport(SampleBoat(), 2, 4);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected, Utf8TextOf(Output(dialog)));
  // Fifteen lines joined by CR LF, with no line break after the last.
  size_t lines = 1;
  // Counts breaks and starts from one, so 14 breaks make 15 lines. Each search resumes two
  // characters on, past the CR LF just found.
  for (size_t at = expected.find("\r\n"); at != std::string::npos;
       at = expected.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(15u, lines);
  EXPECT_NE("\r\n", expected.substr(expected.size() - 2));
  EXPECT_THAT(ListItems(List(dialog)), ElementsAre("Boat"));
  EXPECT_THAT(ComboItems(Units(dialog)),
              ElementsAre("inches", "millimeters", "meters"));
  EXPECT_EQ(2, SendMessageW(Units(dialog), CB_GETCURSEL, 0, 0));
  EXPECT_EQ(L"4", TextOf(Decimals(dialog)));
  // The module stays loaded while a dialog window is open.
  auto can_unload = ExportOf<HRESULT(STDAPICALLTYPE*)()>(
      GetModuleHandleW(L"Tarvenholm.dll"), "DllCanUnloadNow");
  EXPECT_EQ(S_FALSE, can_unload());
}

TEST_F(AddinEndToEndTest, UnitChangeRewritesTheReportWithoutWalkingTheModel) {
  Connect(SampleBoat());
  HWND dialog = OpenProperties();
  ASSERT_NE(nullptr, dialog);
  // Empties the log after opening, so the check below sees only calls caused by the unit change.
  // None are expected, because the report is rewritten from figures already measured.
  session_.host->ClearCalls();
  // Index 1 is millimeters; the dialog opened with 2, meters.
  PickComboItem(Units(dialog), 1);
  EXPECT_EQ(ReferenceReport(SampleBoat(), 1, 4), Utf8TextOf(Output(dialog)));
  EXPECT_THAT(session_.host->Calls(), IsEmpty());
  // The pick is kept for the next opening and saved on disconnect.
  Disconnect();
  EXPECT_EQ("1", StoredSettings()["Units"]);
}

TEST_F(AddinEndToEndTest,
       DecimalsBoxRefusesATwoDigitTextAndRestoresTheLastOne) {
  Connect(SampleBoat());
  HWND dialog = OpenProperties();
  ASSERT_NE(nullptr, dialog);
  session_.host->ClearCalls();
  // Must exist before the typing starts: the message box is modal, and without something to answer
  // it the call that typed the digit would not return.
  MessageBoxAnswerer answerer;
  // Replaces the default 4 with 5, which is in range, so the report changes at once and no box
  // appears.
  SelectAllAndType(Decimals(dialog), L"5");
  EXPECT_EQ(ReferenceReport(SampleBoat(), 2, 5), Utf8TextOf(Output(dialog)));
  EXPECT_THAT(answerer.Seen(), IsEmpty());

  Type(Decimals(dialog), L"4");  // "54"
  ASSERT_EQ(1u, answerer.Seen().size());
  EXPECT_EQ("Input value must be between 0 and 6.", answerer.Seen()[0].text);
  EXPECT_EQ("Tarvenholm", answerer.Seen()[0].caption);
  EXPECT_FALSE(answerer.Seen()[0].has_icon);
  EXPECT_EQ(dialog, answerer.Seen()[0].owner);
  // Handles messages still waiting after the box closes, before the restored text is read.
  PumpMessages();
  // The text goes back to the last accepted value, 5, and not to the 4 the dialog opened with. The
  // spin control must agree, or its next step would start from another number.
  EXPECT_EQ(L"5", TextOf(Decimals(dialog)));
  EXPECT_EQ(5, SendMessageW(Spin(dialog), UDM_GETPOS32, 0, 0));
  EXPECT_EQ(ReferenceReport(SampleBoat(), 2, 5), Utf8TextOf(Output(dialog)));
  // Closing the box returned to the dialog without measuring again.
  EXPECT_THAT(session_.host->Calls(), IsEmpty());
}

TEST_F(AddinEndToEndTest, SpinArrowsStepTheDecimalsAndStopAtTheTop) {
  Connect(SampleBoat());
  HWND dialog = OpenProperties();
  ASSERT_NE(nullptr, dialog);
  // From the default 4 the first two clicks give 5 and 6; the third must leave 6, the top of the
  // range.
  ClickSpinArrow(Spin(dialog), /*up=*/true);
  ClickSpinArrow(Spin(dialog), /*up=*/true);
  ClickSpinArrow(Spin(dialog), /*up=*/true);
  EXPECT_EQ(L"6", TextOf(Decimals(dialog)));
  EXPECT_EQ(ReferenceReport(SampleBoat(), 2, 6), Utf8TextOf(Output(dialog)));
  // One step down gives 5 at once, so the extra click at the top was not counted.
  ClickSpinArrow(Spin(dialog), /*up=*/false);
  EXPECT_EQ(L"5", TextOf(Decimals(dialog)));
}

TEST_F(AddinEndToEndTest, CopyPutsTheReportOnTheClipboard) {
  Connect(SampleBoat());
  HWND dialog = OpenProperties();
  ASSERT_NE(nullptr, dialog);
  // Puts other text there first, so a report left on the clipboard by an earlier copy can't make
  // the test pass.
  PutClipboardText(L"something else");
  ClickButton(FindControlByText(dialog, L"Button", L"Copy"));
  EXPECT_EQ(Utf8TextOf(Output(dialog)), ClipboardText());
}

TEST_F(AddinEndToEndTest, OptionsOkThenDisconnectLeavesTheFiveValues) {
  Connect(SampleBoat());
  ASSERT_EQ(S_OK, PickMenu(L"OnOptions"));
  HWND options = FindTopWindow(L"Options");
  ASSERT_NE(nullptr, options);
  // Turns the option on from its default, off, which is why Lightweight is stored as 1 below.
  ClickButton(
      FindControlByText(options, L"Button", L"Use lightweight components"));
  // Index 0 is inches, stored as Units 0.
  PickComboItem(FindControlAt(options, L"ComboBox", 24, 136), 0);
  ClickButton(FindControlByText(options, L"Button", L"OK"));
  EXPECT_EQ(nullptr, FindTopWindow(L"Options"));
  Disconnect();
  EXPECT_EQ((std::map<std::string, std::string>{{"CoordSys", "0"},
                                                {"Decimals", "4"},
                                                {"Lightweight", "1"},
                                                {"Suppressed", "0"},
                                                {"Units", "0"}}),
            StoredSettings());
}

TEST_F(AddinEndToEndTest, OptionsCancelAndEscChangeNothing) {
  Connect(SampleBoat());
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Esc" : "Cancel");
    ASSERT_EQ(S_OK, PickMenu(L"OnOptions"));
    HWND options = FindTopWindow(L"Options");
    ASSERT_NE(nullptr, options);
    // Changes a check box before leaving, so there is something for Cancel or Esc to throw away.
    ClickButton(
        FindControlByText(options, L"Button", L"Use suppressed components"));
    if (escape) {
      // A key goes to the window with the focus. With the focus on OK, Esc must still cancel and
      // not accept.
      SetFocus(FindControlByText(options, L"Button", L"OK"));
      PressKey(VK_ESCAPE);
    } else {
      ClickButton(FindControlByText(options, L"Button", L"Cancel"));
    }
    EXPECT_EQ(nullptr, FindTopWindow(L"Options"));
  }
  Disconnect();
  // Settings are written at disconnect, so the stored value shows what the add-in kept after both
  // rounds.
  EXPECT_EQ("0", StoredSettings()["Suppressed"]);
}

TEST_F(AddinEndToEndTest,
       ReturningFromTheOptionsDialogMeasuresAgainWithItsSettings) {
  Connect(SampleBoat());
  HWND dialog = OpenProperties();
  ASSERT_NE(nullptr, dialog);
  ASSERT_EQ(S_OK, PickMenu(L"OnOptions"));
  HWND options = FindTopWindow(L"Options");
  ASSERT_NE(nullptr, options);
  PickComboItem(FindControlAt(options, L"ComboBox", 24, 136), 1);
  // Cleared just before OK, so any model call found afterwards comes from the return to the
  // properties dialog.
  session_.host->ClearCalls();
  ClickButton(FindControlByText(options, L"Button", L"OK"));
  ASSERT_TRUE(PumpUntil([&] { return !TraversalCalls().empty(); }));
  // First the model is walked, then the text is written, so this waits for the text too. The
  // result is dropped because the comparison below prints both texts when they differ.
  PumpUntil([&] {
    return Utf8TextOf(Output(dialog)) == ReferenceReport(SampleBoat(), 1, 4);
  });
  EXPECT_EQ(ReferenceReport(SampleBoat(), 1, 4), Utf8TextOf(Output(dialog)));
  // Measuring again must refill the list and the unit box, not add to them: still one entry and
  // three units.
  EXPECT_THAT(ListItems(List(dialog)), ElementsAre("Boat"));
  EXPECT_EQ(3, SendMessageW(Units(dialog), CB_GETCOUNT, 0, 0));
}

TEST_F(AddinEndToEndTest,
       FailedHostCallDuringActivationIsShownAndTheDialogStaysUsable) {
  Connect(SampleBoat());
  // Set after connecting and before the menu pick, so the failure hits the measuring that starts
  // when the dialog is activated.
  session_.host->FailCall("GetChildren", 0, "the model is being rebuilt.");
  MessageBoxAnswerer answerer;
  // The pick itself still succeeds: the failure reaches the user in a message box, not the host as
  // an error code.
  EXPECT_EQ(S_OK, PickMenu(L"OnTarvenholm"));
  ASSERT_TRUE(PumpUntil([&] { return !answerer.Seen().empty(); }));
  const MessageBoxAnswerer::Box box = answerer.Seen()[0];
  EXPECT_TRUE(box.has_icon);
  EXPECT_EQ("Tarvenholm", box.caption);
  // The message must name the host operation that failed and also carry the host's own text.
  EXPECT_NE(std::string::npos, box.text.find("GetChildren")) << box.text;
  EXPECT_NE(std::string::npos, box.text.find("the model is being rebuilt."))
      << box.text;
  HWND dialog = FindTopWindow(L"Tarvenholm");
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(dialog, box.owner);
  // Still answering: Copy copies what is there, OK closes it.
  PutClipboardText(L"something else");
  ClickButton(FindControlByText(dialog, L"Button", L"Copy"));
  EXPECT_EQ(Utf8TextOf(Output(dialog)), ClipboardText());
  ClickButton(FindControlByText(dialog, L"Button", L"OK"));
  EXPECT_EQ(nullptr, FindTopWindow(L"Tarvenholm"));
}

// Runs the fixture once for each pair of array forms: how the host passes arrays of numbers and
// how it passes arrays of objects.
class AddinArrayFormsTest : public AddinEndToEndTest,
                            public ::testing::WithParamInterface<
                                std::pair<DoubleArrayForm, ObjectArrayForm>> {};

TEST_P(AddinArrayFormsTest, EachArrayFormMeasuresTheSame) {
  Connect(SampleBoat(), ArrayForms{GetParam().first, GetParam().second});
  HWND dialog = OpenProperties();
  ASSERT_NE(nullptr, dialog);
  // The reference comes from the portable core without IDispatch, so it is the same for every
  // pair, and a form read wrongly shows as a different report.
  EXPECT_EQ(ReferenceReport(SampleBoat(), 2, 4), Utf8TextOf(Output(dialog)));
}

// The two number forms and two object forms are combined in full, giving four runs, so a fault in
// one reader isn't hidden by the form of the other.
INSTANTIATE_TEST_SUITE_P(
    Forms, AddinArrayFormsTest,
    ::testing::Values(
        std::make_pair(DoubleArrayForm::kDoubles, ObjectArrayForm::kVariants),
        std::make_pair(DoubleArrayForm::kVariants, ObjectArrayForm::kVariants),
        std::make_pair(DoubleArrayForm::kDoubles, ObjectArrayForm::kDispatches),
        std::make_pair(DoubleArrayForm::kVariants,
                       ObjectArrayForm::kDispatches)));

}  // namespace
}  // namespace tarvenholm
