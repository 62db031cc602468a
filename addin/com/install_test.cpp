// The install and uninstall scripts, run as an administrator would run them.

#include <gtest/gtest.h>

#include "addin/com/testing/addin_module.h"
#include "host/com/com_error.h"

namespace tarvenholm {
namespace {

const wchar_t kAddInKey[] =
    L"SOFTWARE\\SolidWorks\\AddIns\\{33012FD5-8F11-47B8-8069-F29D7E047DB9}";
const wchar_t kStartupKey[] =
    L"Software\\SolidWorks\\AddInsStartup\\{33012FD5-8F11-47B8-8069-"
    L"F29D7E047DB9}";
const wchar_t kClassKey[] = L"CLSID\\{33012FD5-8F11-47B8-8069-F29D7E047DB9}";

// Runs `script` with `arguments` through cmd.exe and returns its exit code.
DWORD RunScript(const std::string& script, const std::wstring& arguments) {
  // When the text after /c holds more than two quotes, cmd.exe strips the first and the last one,
  // so an extra outer pair keeps the inner ones: /c ""C:\s\a.cmd" "C:\b.dll"" runs "C:\s\a.cmd"
  // "C:\b.dll".
  std::wstring command =
      L"cmd.exe /c \"\"" +
      WindowsPath(std::string(TARVENHOLM_SCRIPTS_DIR) + "/" + script) + L"\" " +
      arguments + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, hence the mutable buffer. A script that cannot
  // be started gives 0xFFFFFFFF, which matches neither of the codes the tests expect, 0 and 1.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process))
    return static_cast<DWORD>(-1);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// Builds a REG_SZ value as SnapshotKey renders it: the type, a colon, then the UTF-16 bytes, low
// byte first and with the terminator, so L"A" gives 1:41000000.
std::string Text(const std::wstring& text) {
  std::string hex = "1:";
  char byte[3];
  for (wchar_t c : text + L'\0') {
    std::snprintf(byte, sizeof byte, "%02x", c & 0xff);
    hex += byte;
    std::snprintf(byte, sizeof byte, "%02x", (c >> 8) & 0xff);
    hex += byte;
  }
  return hex;
}

TEST(InstallScriptTest, RegistersTheModuleAndListsItAmongTheHostsAddIns) {
  const std::wstring dll = L"\"" + WindowsPath(TARVENHOLM_DLL_PATH) + L"\"";
  ASSERT_EQ(0u, RunScript("install-addin.cmd", dll + L" /startup"));

  const RegistrySnapshot expected = {
      {"|<key>", ""},
      {"|", "4:01000000"},  // REG_DWORD 1: load at start-up
      {"|Title", Text(L"Tarvenholm")},
      {"|Description", Text(L"Mass props with center of volume.")},
  };
  EXPECT_EQ(expected, SnapshotKey(HKEY_LOCAL_MACHINE, kAddInKey));
  EXPECT_EQ((RegistrySnapshot{{"|<key>", ""}, {"|", "4:01000000"}}),
            SnapshotKey(HKEY_CURRENT_USER, kStartupKey));
  // Shows that the script registers the COM server too. A missing value reads as an empty string
  // here and fails the comparison.
  EXPECT_EQ(Text(WindowsPath(TARVENHOLM_DLL_PATH)),
            SnapshotKey(HKEY_CLASSES_ROOT, kClassKey)["\\InprocServer32|"]);

  ASSERT_EQ(0u, RunScript("uninstall-addin.cmd", dll));
  EXPECT_TRUE(SnapshotKey(HKEY_LOCAL_MACHINE, kAddInKey).empty());
  EXPECT_TRUE(SnapshotKey(HKEY_CURRENT_USER, kStartupKey).empty());
  EXPECT_TRUE(SnapshotKey(HKEY_CLASSES_ROOT, kClassKey).empty());
}

TEST(InstallScriptTest, FailsForAMissingModule) {
  // The script has to end with code 1 and leave no entry that would send the host to a module that
  // does not exist.
  EXPECT_EQ(1u,
            RunScript("install-addin.cmd", L"\"Z:\\nowhere\\Tarvenholm.dll\""));
  EXPECT_TRUE(SnapshotKey(HKEY_LOCAL_MACHINE, kAddInKey).empty());
}

}  // namespace
}  // namespace tarvenholm
