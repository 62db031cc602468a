/*
 * Runs the store against the real registry of the current user, under an application name of its
 * own. The fixture removes that subtree before and after each test, so no test depends on another.
 * Where the stored form itself matters, the tests go round the store and read or write the
 * registry directly.
 */
#include "addin/win32/registry_settings_store.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/win32/system_error.h"
#include "base/win32/testing/registry_snapshot.h"
#include "base/win32/unique_handle.h"

namespace tarvenholm {
namespace {

const wchar_t kAppKey[] =
    L"Software\\VB and VBA Program Settings\\TarvenholmStoreTest";

class RegistrySettingsStoreTest : public ::testing::Test {
 protected:
  // Clears what an interrupted run may have left, which would otherwise break the first check that
  // Units is absent.
  RegistrySettingsStoreTest() { DeleteKeyTree(HKEY_CURRENT_USER, kAppKey); }
  ~RegistrySettingsStoreTest() override {
    DeleteKeyTree(HKEY_CURRENT_USER, kAppKey);
  }

  RegistrySettingsStore store_;
};

TEST_F(RegistrySettingsStoreTest, KeepsOneTextValuePerKeyUnderTheSection) {
  // The section key does not exist yet, so this covers a missing section; CoordSys below covers a
  // missing value in an existing one.
  EXPECT_EQ(std::nullopt,
            store_.GetSetting("TarvenholmStoreTest", "Startup", "Units"));
  store_.SaveSetting("TarvenholmStoreTest", "Startup", "Units", "2");
  store_.SaveSetting("TarvenholmStoreTest", "Startup", "Decimals", " 3.5 ");
  store_.SaveSetting("TarvenholmStoreTest", "Startup", "Units", "-1");
  store_.SaveSetting("TarvenholmStoreTest", "Startup", "Empty", "");
  store_.SaveSetting("TarvenholmStoreTest", "Startup", "Name", "K\xC3\xB6l");
  EXPECT_EQ("-1", store_.GetSetting("TarvenholmStoreTest", "Startup", "Units"));
  EXPECT_EQ(" 3.5 ",
            store_.GetSetting("TarvenholmStoreTest", "Startup", "Decimals"));
  EXPECT_EQ("", store_.GetSetting("TarvenholmStoreTest", "Startup", "Empty"));
  EXPECT_EQ("K\xC3\xB6l",
            store_.GetSetting("TarvenholmStoreTest", "Startup", "Name"));
  EXPECT_EQ(std::nullopt,
            store_.GetSetting("TarvenholmStoreTest", "Startup", "CoordSys"));
  EXPECT_EQ(std::nullopt,
            store_.GetSetting("TarvenholmStoreTest", "Other", "Units"));

  RegistrySnapshot values = SnapshotKey(HKEY_CURRENT_USER, kAppKey);
  // The part before the colon is the type, the rest the bytes in hex: 2d00 is '-', 3100 is '1' and
  // 0000 the terminating zero, low byte first.
  EXPECT_EQ("1:2d0031000000", values["\\Startup|Units"]);  // REG_SZ "-1"
}

TEST_F(RegistrySettingsStoreTest, ValuesThatAreNotTextAreAnError) {
  // Saving first creates the Startup key, which RegOpenKeyExW below opens but would not create.
  store_.SaveSetting("TarvenholmStoreTest", "Startup", "Units", "2");
  UniqueHKey key;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_CURRENT_USER,
                          (std::wstring(kAppKey) + L"\\Startup").c_str(), 0,
                          KEY_SET_VALUE, key.Put()));
  DWORD number = 2;
  // Overwrites the text value of the same name with a number, type included.
  RegSetValueExW(key.Get(), L"Units", 0, REG_DWORD,
                 reinterpret_cast<const BYTE*>(&number), sizeof number);
  try {
    store_.GetSetting("TarvenholmStoreTest", "Startup", "Units");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorKind::kIo, error.kind());
    EXPECT_STREQ(
        "Could not read the setting HKEY_CURRENT_USER\\Software\\VB and VBA "
        "Program Settings\\TarvenholmStoreTest\\Startup\\Units: the value is "
        "not text.",
        error.what());
  }
}

TEST_F(RegistrySettingsStoreTest, AFailedWriteNamesTheSettingAndTheCause) {
  // Registry key names are limited to 255 characters.
  const std::string section(300, 'S');
  try {
    store_.SaveSetting("TarvenholmStoreTest", section, "Units", "2");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorKind::kIo, error.kind());
    // The cause is system text that can vary with the Windows language, so the expected message
    // asks SystemMessage for it.
    EXPECT_EQ(
        "Could not write the setting HKEY_CURRENT_USER\\Software\\VB and VBA "
        "Program Settings\\TarvenholmStoreTest\\" +
            section + "\\Units: " + SystemMessage(ERROR_INVALID_PARAMETER),
        error.what());
  }
}

}  // namespace
}  // namespace tarvenholm
