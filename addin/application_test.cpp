/*
 * Tests the Application against a simulated host, an in-memory settings store and headless
 * dialogs. Each test starts from a fresh fixture, drives connects, disconnects or menu commands,
 * and then checks the calls the host recorded, the writes the store recorded or the values left in
 * PublicVars. Some make one numbered call or write fail, to see which earlier steps stay in
 * effect. Much of the checking concerns one rule: a disconnect saves the settings only when the
 * connection it ends had loaded them.
 */
#include "addin/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addin/memory_settings_store.h"
#include "base/error.h"
#include "host/sim/sim_objects.h"
#include "host/sim/testing/sim_document_builder.h"
#include "ui/headless_window.h"

namespace tarvenholm {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// In decimal this is 268435456, the form in which the recorded SetAddinCallbackInfo call shows it.
constexpr int32_t kModuleHandle = 0x10000000;
constexpr int32_t kCookie = 42;

class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() {
    SimDocumentBuilder builder("Boat");
    builder.Root(Assembly("Boat", {Part("Box-1", {0.1, 0.2, 0.3}, 0.001)}));
    session_ = builder.Build();
  }

  // Flattens each recorded write to app/section/key=value, so that one matcher checks both content
  // and order. Values that a test puts in with store_.Set do not count as writes; the tests that
  // fill the store and then expect an empty list rely on that.
  std::vector<std::string> StoreWrites() const {
    std::vector<std::string> writes;
    for (const auto& w : store_.writes())
      writes.push_back(w.app + "/" + w.section + "/" + w.key + "=" + w.value);
    return writes;
  }

  SimSession session_;
  PublicVars vars_;
  MemorySettingsStore store_;
  HeadlessDialogFactory factory_;
  RecordingMessageBox message_box_;
  RecordingClipboard clipboard_;
  FixedDecimalSymbol decimal_symbol_;
  // Declared last because it keeps references to the variables and services above: members are
  // built in order and destroyed in reverse, so everything it refers to outlives it.
  Application app_{
      vars_,
      {store_, factory_, message_box_, clipboard_, decimal_symbol_},
      kModuleHandle};
};

TEST_F(ApplicationTest, ConnectRegistersAddsTheMenuAndLoadsSettings) {
  EXPECT_TRUE(app_.SwAddin_ConnectToSW(session_.application, kCookie));

  EXPECT_THAT(
      session_.host->CallTexts(),
      ElementsAre(
          "Application.SetAddinCallbackInfo(268435456, 42)",
          "Application.AddMenu(2, \"Quorvel\", 5)",
          "Application.AddMenuItem2(2, 42, \"Tarvenholm...@Quorvel\", -1, "
          "\"OnTarvenholm\", \"\", \"Calculates mass properties including "
          "center of volume.\")",
          "Application.AddMenuItem2(2, 42, \"Options...@Quorvel\", -1, "
          "\"OnOptions\", \"\", \"Set mass property options.\")"));
  EXPECT_EQ(&app_, session_.application->Callbacks());
  EXPECT_EQ(kModuleHandle, session_.application->ModuleHandle());
  EXPECT_EQ(session_.application, vars_.SwApp);
  EXPECT_EQ(kCookie, vars_.SwCookie);
  // The store is empty here, so these are the values a load gives for missing keys: 0 for the
  // three flags, 2 for the units index and 4 decimals.
  EXPECT_EQ(0, vars_.UseLightweight);
  EXPECT_EQ(0, vars_.UseSuppressed);
  EXPECT_EQ(0, vars_.ShowCoordSys);
  EXPECT_EQ(2, vars_.UnitsIndex);
  EXPECT_EQ(4, vars_.DecimalPlaces);
  // Loading must not write those defaults back to the store.
  EXPECT_EQ(0u, store_.size());
}

TEST_F(ApplicationTest, ConnectThenDisconnectWritesAllFiveKeys) {
  app_.SwAddin_ConnectToSW(session_.application, kCookie);
  // Drops the calls that the connect recorded, so that the matcher below sees only those of the
  // disconnect.
  session_.host->ClearCalls();
  // The load left 0 here; finding -1 in the store shows that the current value is written, and
  // written as it stands.
  vars_.ShowCoordSys = -1;

  EXPECT_TRUE(app_.SwAddin_DisconnectFromSW());

  EXPECT_THAT(
      StoreWrites(),
      ElementsAre("Quorvel/Startup/Lightweight=0",
                  "Quorvel/Startup/Suppressed=0", "Quorvel/Startup/CoordSys=-1",
                  "Quorvel/Startup/Units=2", "Quorvel/Startup/Decimals=4"));
  EXPECT_THAT(session_.host->CallTexts(),
              ElementsAre("Application.RemoveMenu(2, \"Quorvel\", \"\")"));
  EXPECT_EQ(nullptr, vars_.SwApp);
  // Only the host pointer is cleared by a disconnect; the cookie keeps its last value.
  EXPECT_EQ(kCookie, vars_.SwCookie);
}

TEST_F(ApplicationTest, FailingSecondMenuItemLeavesTheFirstAndSkipsSettings) {
  // The 2 selects the second AddMenuItem2 call, so the menu and its first item are already in
  // place when the connect throws.
  session_.host->FailCall("AddMenuItem2", 2);
  // 7 differs from the stored 1 and from the default 2, so finding it unchanged below proves that
  // the load never ran.
  vars_.UnitsIndex = 7;
  store_.Set("Quorvel", "Startup", "Units", "1");
  try {
    app_.SwAddin_ConnectToSW(session_.application, kCookie);
    FAIL() << "the connect succeeded";
  } catch (const Error& e) {
    EXPECT_STREQ("AddMenuItem2 failed: the simulated host refused the call.",
                 e.what());
  }
  ASSERT_EQ(1u, session_.application->Menus().size());
  ASSERT_EQ(1u, session_.application->Menus()[0].items.size());
  EXPECT_EQ("Tarvenholm...@Quorvel",
            session_.application->Menus()[0].items[0].text);
  EXPECT_EQ(7, vars_.UnitsIndex);
  EXPECT_EQ(session_.application, vars_.SwApp);
}

// The user's stored values, none of them what a missing or failed load
// leaves in the globals.
void StoreUserValues(MemorySettingsStore& store) {
  store.Set("Quorvel", "Startup", "Lightweight", "1");
  store.Set("Quorvel", "Startup", "Suppressed", "1");
  store.Set("Quorvel", "Startup", "CoordSys", "1");
  store.Set("Quorvel", "Startup", "Units", "1");
  store.Set("Quorvel", "Startup", "Decimals", "3");
}

// Reads the store's contents, not its write log, in the order in which a disconnect saves the
// keys. A missing key shows up as <absent> instead of shortening the list.
std::vector<std::string> StoredValues(MemorySettingsStore& store) {
  std::vector<std::string> values;
  for (const char* key :
       {"Lightweight", "Suppressed", "CoordSys", "Units", "Decimals"}) {
    values.push_back(
        key + std::string("=") +
        store.GetSetting("Quorvel", "Startup", key).value_or("<absent>"));
  }
  return values;
}

TEST_F(ApplicationTest, DisconnectAfterAFailedConnectLeavesTheStoreAlone) {
  StoreUserValues(store_);
  session_.host->FailCall("AddMenuItem2", 1);
  EXPECT_THROW(app_.SwAddin_ConnectToSW(session_.application, kCookie), Error);
  session_.host->ClearCalls();

  // SwApp was set before the failing menu call, so the disconnect has a host to work with and
  // succeeds, though the connect did not.
  EXPECT_TRUE(app_.SwAddin_DisconnectFromSW());

  EXPECT_THAT(StoreWrites(), IsEmpty());
  EXPECT_THAT(StoredValues(store_),
              ElementsAre("Lightweight=1", "Suppressed=1", "CoordSys=1",
                          "Units=1", "Decimals=3"));
  // The other steps still run: the menu goes and the host is released.
  EXPECT_THAT(session_.host->CallTexts(),
              ElementsAre("Application.RemoveMenu(2, \"Quorvel\", \"\")"));
  EXPECT_EQ(nullptr, vars_.SwApp);
}

TEST_F(ApplicationTest, DisconnectAfterAStoppedLoadLeavesTheStoreAlone) {
  StoreUserValues(store_);
  store_.Set("Quorvel", "Startup", "Units", "metric");
  // This time the load itself starts and throws at Units. The flag stays false although some
  // variables already hold stored values, and saving that mixture would overwrite the remaining
  // keys.
  EXPECT_THROW(app_.SwAddin_ConnectToSW(session_.application, kCookie), Error);
  EXPECT_EQ(1, vars_.UseLightweight);  // loaded before the bad key

  EXPECT_TRUE(app_.SwAddin_DisconnectFromSW());

  EXPECT_THAT(StoreWrites(), IsEmpty());
  EXPECT_THAT(StoredValues(store_),
              ElementsAre("Lightweight=1", "Suppressed=1", "CoordSys=1",
                          "Units=metric", "Decimals=3"));
}

TEST_F(ApplicationTest, DisconnectWithoutAConnectLeavesTheStoreAlone) {
  StoreUserValues(store_);
  try {
    // Nothing was loaded, so the save is skipped and the call goes on to RemoveMenus, which throws
    // because SwApp is null.
    app_.SwAddin_DisconnectFromSW();
    FAIL() << "disconnecting without a connection succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kObjectRequired, e.kind());
  }
  EXPECT_THAT(StoreWrites(), IsEmpty());
  EXPECT_THAT(StoredValues(store_),
              ElementsAre("Lightweight=1", "Suppressed=1", "CoordSys=1",
                          "Units=1", "Decimals=3"));
}

TEST_F(ApplicationTest, OnlyTheConnectionThatLoadedTheSettingsSavesThem) {
  StoreUserValues(store_);
  app_.SwAddin_ConnectToSW(session_.application, kCookie);
  vars_.DecimalPlaces = 5;
  app_.SwAddin_DisconnectFromSW();
  // One complete save is five writes, one for each key; the count must stay at 5 to the end of the
  // test.
  EXPECT_EQ(5u, store_.writes().size());

  // A second disconnect, and a later connect that fails before loading,
  // save nothing more.
  EXPECT_THROW(app_.SwAddin_DisconnectFromSW(), Error);
  // The first connect already called AddMenu once, so the 1 counts from here and means the next
  // call.
  session_.host->FailCall("AddMenu", 1);
  // Differs from the stored 5, so an unwanted save would show in the values as well as in the
  // number of writes.
  vars_.DecimalPlaces = 0;
  EXPECT_THROW(app_.SwAddin_ConnectToSW(session_.application, kCookie), Error);
  EXPECT_TRUE(app_.SwAddin_DisconnectFromSW());
  EXPECT_EQ(5u, store_.writes().size());
  EXPECT_THAT(StoredValues(store_),
              ElementsAre("Lightweight=1", "Suppressed=1", "CoordSys=1",
                          "Units=1", "Decimals=5"));
}

TEST_F(ApplicationTest, BadStoredSettingFailsTheConnectAfterTheMenu) {
  store_.Set("Quorvel", "Startup", "Suppressed", "x");
  EXPECT_THROW(app_.SwAddin_ConnectToSW(session_.application, kCookie), Error);
  // The menu is added before the settings are read, and a failing load does not take it back.
  EXPECT_EQ(1u, session_.application->Menus().size());
}

TEST_F(ApplicationTest, SecondConnectReloadsTheSettings) {
  app_.SwAddin_ConnectToSW(session_.application, kCookie);
  vars_.UnitsIndex = 0;
  app_.SwAddin_DisconnectFromSW();
  // The disconnect has just written 0 for Units. With 1 in the store and 2 in the variable, the 1
  // expected below can only come from a fresh load.
  store_.Set("Quorvel", "Startup", "Units", "1");
  // The spaces are deliberate: the load is expected to accept them and yield 3.
  store_.Set("Quorvel", "Startup", "Decimals", " 3 ");
  vars_.UnitsIndex = 2;

  EXPECT_TRUE(app_.SwAddin_ConnectToSW(session_.application, kCookie + 1));
  EXPECT_EQ(1, vars_.UnitsIndex);
  EXPECT_EQ(3, vars_.DecimalPlaces);
  EXPECT_EQ(kCookie + 1, vars_.SwCookie);
  // Two calls are right here, since the disconnect in between removed the menu.
  EXPECT_EQ(2u, session_.host->CallTexts("AddMenu").size());
}

TEST_F(ApplicationTest, ConnectWhileConnectedKeepsOneMenuAndUnsavedSettings) {
  app_.SwAddin_ConnectToSW(session_.application, kCookie);
  vars_.UnitsIndex = 0;
  // The variable holds 0 and the store 1, so a second load during the repeated connect would show
  // as 1.
  store_.Set("Quorvel", "Startup", "Units", "1");

  EXPECT_TRUE(app_.SwAddin_ConnectToSW(session_.application, kCookie + 1));
  EXPECT_EQ(0, vars_.UnitsIndex);
  EXPECT_EQ(kCookie + 1, vars_.SwCookie);
  // The repeated connect renews the registration, hence two SetAddinCallbackInfo calls, but
  // returns before AddMenus.
  EXPECT_EQ(1u, session_.host->CallTexts("AddMenu").size());
  EXPECT_EQ(2u, session_.host->CallTexts("SetAddinCallbackInfo").size());
  EXPECT_TRUE(app_.SwAddin_DisconnectFromSW());
  EXPECT_THAT(StoredValues(store_), Contains("Units=0"));
}

TEST_F(ApplicationTest, FailedSaveKeepsTheMenuAndTheHost) {
  app_.SwAddin_ConnectToSW(session_.application, kCookie);
  // The third write fails, so two are recorded. Saving comes before the menu is removed, so the
  // host sees no RemoveMenu call and SwApp stays set.
  store_.FailWrite(3);
  EXPECT_THROW(app_.SwAddin_DisconnectFromSW(), Error);
  EXPECT_EQ(2u, store_.writes().size());
  EXPECT_TRUE(session_.host->CallTexts("RemoveMenu").empty());
  EXPECT_EQ(session_.application, vars_.SwApp);

  // The connection is still the one that loaded them: trying again saves
  // all five.
  EXPECT_TRUE(app_.SwAddin_DisconnectFromSW());
  // The second attempt starts again from the first key: 2 writes from the failed save plus 5 make
  // 7.
  EXPECT_EQ(7u, store_.writes().size());
  EXPECT_EQ(1u, session_.host->CallTexts("RemoveMenu").size());
}

TEST_F(ApplicationTest, NullHostFailsBeforeAnythingChanges) {
  try {
    app_.SwAddin_ConnectToSW(nullptr, kCookie);
    FAIL() << "a null host was accepted";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kObjectRequired, e.kind());
    EXPECT_STREQ(
        "Could not connect to the host: no host application object was "
        "given.",
        e.what());
  }
  // Both still hold their initial zeros; a connect that got as far as loading from this empty
  // store would have set UnitsIndex to 2.
  EXPECT_EQ(0, vars_.SwCookie);
  EXPECT_EQ(0, vars_.UnitsIndex);
}

TEST_F(ApplicationTest, MenuItemsShowOneInstanceOfEachDialog) {
  app_.SwAddin_ConnectToSW(session_.application, kCookie);
  EXPECT_EQ(nullptr, app_.PropertiesDialog());

  session_.application->PickMenuItem("Options...");
  session_.application->PickMenuItem("Options...");
  OptionsDlg* options = app_.OptionsDialog();
  ASSERT_NE(nullptr, options);
  // Two picks, but one window: the second pick finds the dialog that the first one created.
  EXPECT_EQ(1, factory_.WindowsCreated());

  session_.application->PickMenuItem("Tarvenholm...");
  TarvenholmDlg* properties = app_.PropertiesDialog();
  ASSERT_NE(nullptr, properties);
  EXPECT_TRUE(options->IsOpen());
  EXPECT_TRUE(properties->IsOpen());
  EXPECT_THAT(properties->ListLines(), ElementsAre("Boat"));
  EXPECT_THAT(message_box_.Messages(), IsEmpty());

  factory_.Properties()->btnOK.Click();
  app_.OnTarvenholm();
  EXPECT_EQ(properties, app_.PropertiesDialog());
  // The same dialog object serves both commands. One of the three windows belongs to the options
  // dialog, the other two to the properties dialog.
  EXPECT_EQ(3, factory_.WindowsCreated());

  EXPECT_THROW(app_.InvokeByName("OnQuit"), Error);
}

TEST_F(ApplicationTest, DialogErrorsAreShownAndTheCommandReturns) {
  app_.SwAddin_ConnectToSW(session_.application, kCookie);
  // The add-in stays connected and only the document is missing, which gives a different message
  // from the one after a disconnect.
  session_.application->SetActiveDocument(nullptr);
  EXPECT_NO_THROW(app_.OnTarvenholm());
  const RecordingMessageBox::Message* error = message_box_.LastError();
  ASSERT_NE(nullptr, error);
  EXPECT_EQ("Tarvenholm", error->caption);
  EXPECT_EQ(
      "Could not measure the selection: There is no active document. Open an "
      "assembly in the host and choose Tarvenholm... again.",
      error->text);
}

TEST_F(ApplicationTest, DisconnectLeavesOpenDialogsOpen) {
  app_.SwAddin_ConnectToSW(session_.application, kCookie);
  app_.OnTarvenholm();
  app_.OnOptions();
  app_.SwAddin_DisconnectFromSW();
  EXPECT_EQ(nullptr, vars_.SwApp);
  EXPECT_TRUE(app_.PropertiesDialog()->IsOpen());
  EXPECT_TRUE(app_.OptionsDialog()->IsOpen());

  // Returning to the properties dialog now cannot reach a document.
  factory_.Options()->btnOK.Click();
  // The dialog outlived the connection and finds SwApp null when it is activated, so it reports
  // the lost connection, not a missing document.
  factory_.PropertiesWindow()->Activate();
  ASSERT_NE(nullptr, message_box_.LastError());
  EXPECT_EQ(
      "Could not measure the selection: the add-in is not connected to the "
      "host, so there is no active document to measure.",
      message_box_.LastError()->text);
}

TEST_F(ApplicationTest, CreatorMayRegisterItsOwnCallbacksObject) {
  struct Callbacks : AddinCallbacks {
    // Does nothing, since the test only compares the object's address with the one the host
    // received.
    void InvokeByName(const std::string&) override {}
  } callbacks;
  // Shares the variables and services with app_, which is never connected in this test, so the two
  // do not interfere. The handle 7 tells its registration apart from one made by app_.
  Application app(vars_,
                  {store_, factory_, message_box_, clipboard_, decimal_symbol_},
                  7, &callbacks);
  app.SwAddin_ConnectToSW(session_.application, kCookie);
  EXPECT_EQ(&callbacks, session_.application->Callbacks());
  EXPECT_EQ(7, session_.application->ModuleHandle());
}

}  // namespace
}  // namespace tarvenholm
